#pragma once
// Agreement beyond the error series: measures of the differences
// d = tested − standard (the sign of the shown bias) regressed on, or compared
// with, the standard as the reference.  Computed on request, after the
// analysis, in the analysis's precision and at its two-sided level.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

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

// The analysis's two-sided level sets every interval's confidence and every
// test's level.  `demingRatio` is λ, the error variance of the standard over
// that of the tested method (1: orthogonal regression).  Expects the level
// set (SetTwoSidedLevel) and standard and tested of the analysis's length.
// With `parallel`, Passing–Bablok runs beside the other measures: the same
// results, and the same first failure, on any number of threads.
template <typename T>
void MeasureAgreement(AnalysisResult& result, std::span<const T> standard, std::span<const T> tested,
                      double demingRatio, const ParallelFor& parallel = {},
                      AgreementScope scope = AgreementScope::All,
                      const std::optional<DecimalPairs>& decimals = std::nullopt);

// The default error-variance ratio of the Deming regression.
inline constexpr double DefaultDemingRatio = 1;

}  // namespace errscope
