#include "cli/series_fields.h"

namespace errscope {

namespace {

using A = const AnalysisResult&;
using S = const SeriesResult&;

const SeriesField Fields[] = {
    {"correlation", [](A, S s) { return s.noSpread ? FieldValue{} : FieldValue{s.r}; }},
    {"critical_value", [](A a, S) { return FieldValue{a.criticalR}; }, false},
    {"verdict", [](A, S s) { return FieldValue{NormalityName(s.normality)}; }},
    {"method", [](A, S s) { return FieldValue{MethodName(s.method)}; }},
    // tested − standard, as the result screen shows the bias
    {"bias", [](A, S s) { return FieldValue{-s.bias}; }},
    {"bias_confidence_half_width", [](A, S s) { return FieldValue{s.confidenceHalfWidth}; }},
    {"prediction_half_width", [](A, S s) { return FieldValue{s.predictionHalfWidth}; }},
    {"tolerance_half_width", [](A, S s) { return FieldValue{s.toleranceHalfWidth}; }},
    {"standard_deviation", [](A, S s) { return FieldValue{s.stdDev}; }},
    {"mean_square_error", [](A, S s) { return FieldValue{s.meanSquareError}; }},
    {"bias_significant", [](A, S s) { return FieldValue{s.biasSignificant}; }},
};

}  // namespace

std::span<const SeriesField> SeriesFields() { return Fields; }

}  // namespace errscope
