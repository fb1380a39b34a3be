#pragma once
// Agreement beyond the error series: measures of the differences
// d = tested − standard (the sign of the shown bias) regressed on, or compared
// with, the standard as the reference.  Computed on request, after the
// analysis, in the analysis's precision and at its two-sided level.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "analysis/regression_options.h"
#include "analysis/result.h"
#include "core/parallel_for.h"

namespace errscope {

// The differences d = tested − standard, as every agreement output names them.
inline constexpr std::string_view DifferenceConvention = "tested - standard";

// What to compute: every measure, or only the lines a figure draws (the
// slopes and intercepts of the proportional bias and Deming, without their
// intervals, and Passing–Bablok; Passing–Bablok only up to
// FigurePassingBablokLimit pairs, beyond which it would take most of the
// run: it is then marked left out).
enum class AgreementScope { All, FigureLines };
inline constexpr std::size_t FigurePassingBablokLimit = 100000;

// The decimals written of both series (a data file's), on which the measures
// are decided: the doubles nearest them, each held as a whole number at the
// scale 10^decimals (FirstUnscaled, stats/decimal_values.h, finds none).
// Ties, slopes and their order are then exact on the decimals, and every
// difference and intercept is the exact decimal value rounded once; the
// least squares, Deming and concordance read the values as T holds them.
struct DecimalPairs {
  std::span<const double> standard, tested;
  int decimals = 0;
};

// What the limits of agreement are computed on: the scale of the
// differences, the level they are set against (which the proportional bias
// and the heteroscedasticity take too), and the subjects of repeated
// measurements, one number per observation (none: one pair each, no
// repeated-measures limits), with the model of their replicates.
struct LimitsChoices {
  DifferenceScale scale = DifferenceScale::Absolute;
  DifferenceReference against = DifferenceReference::Standard;
  ReplicateModel replicates = ReplicateModel::Varying;
  std::span<const std::uint32_t> subjects;
};

// The words every face names the choices by: "absolute", "percent",
// "ratio"; "standard", "mean"; "fixed", "varying".
std::string_view DifferenceScaleName(DifferenceScale scale);
std::string_view DifferenceReferenceName(DifferenceReference reference);
std::string_view ReplicateModelName(ReplicateModel model);
std::optional<DifferenceScale> DifferenceScaleNamed(std::string_view name);
std::optional<DifferenceReference> DifferenceReferenceNamed(std::string_view name);
std::optional<ReplicateModel> ReplicateModelNamed(std::string_view name);

// The analysis's two-sided level sets every interval's confidence and every
// test's level.  `demingRatio` is λ, the error variance of the standard over
// that of the tested method (1: orthogonal regression).  Expects the level
// set (SetTwoSidedLevel) and standard and tested of the analysis's length.
// With `parallel`, Passing–Bablok runs beside the other measures: the same
// results, and the same first failure, on any number of threads.
// `regressions` adds Deming's weighting, the decision levels and the
// bootstrap (these two with every measure only); the limits of agreement
// follow `limits` (the subjects, when given, of standard's length); a
// figure's lines include the limits of agreement and the regression-based
// limits.
template <typename T>
void MeasureAgreement(AnalysisResult& result, std::span<const T> standard, std::span<const T> tested,
                      double demingRatio, const ParallelFor& parallel = {},
                      AgreementScope scope = AgreementScope::All, const RegressionOptions& regressions = {},
                      const LimitsChoices& limits = {}, const std::optional<DecimalPairs>& decimals = std::nullopt);

// The default error-variance ratio of the Deming regression.
inline constexpr double DefaultDemingRatio = 1;

}  // namespace errscope
