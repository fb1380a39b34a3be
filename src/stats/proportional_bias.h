#pragma once
// Proportional bias: does the difference d = tested − standard change with
// the size of the standard?  The least-squares regression of d on the
// standard x, d = intercept + slope·x, with Student t intervals and the
// t test of slope = 0; and the heteroscedasticity check, Kendall's τ-b
// between |d| and x.
#include <span>

#include "core/interval.h"
#include "core/parallel_for.h"
#include "stats/exact_slope.h"
#include "stats/paired_points.h"
#include "stats/kendall_tau.h"
#include "stats/level_difference_moments.h"
#include "stats/scaled_differences.h"

namespace errscope {

template <typename T>
struct ProportionalBiasResult {
  // False for fewer than 3 pairs or when all standards are equal (the slope
  // has no meaning); every other field is then 0, pValue 1.
  bool defined = false;
  T slope = 0;
  T intercept = 0;
  T slopeStandardError = 0;
  T interceptStandardError = 0;
  T residualStandardDeviation = 0;  // √(Σ residual² / (n − 2))
  T degreesOfFreedom = 0;           // n − 2
  T tValue = 0;                     // Student t quantile 1 − alpha/2, n − 2 degrees of freedom
  Interval<T> slopeInterval;        // slope ± t·SE
  Interval<T> interceptInterval;
  // Two-sided p-value of slope = 0, Student's t with n − 2 degrees of
  // freedom.  When the differences lie exactly on a line (residuals all 0,
  // perfect agreement included) it is the limit of the test as the residual
  // spread vanishes: 0 for a slope other than 0, 1 for a slope of 0; the
  // intervals are then the estimates themselves.
  T pValue = 1;
  bool significant = false;  // pValue < alpha
};

// The regression of tested − standard on standard (pairs at the same index),
// at the two-sided level alpha (0 < alpha < 1).
// Over the pairs sorted by (x, y) (stats/paired_points.h), at their scale:
// the same bits whatever the order of the rows.  The second form sorts them
// first.  With `lineOnly` (a figure's line) only the slope and intercept,
// the rest left as for no data.  Against the mean of both methods the
// regression is of d on (x + y)/2, stored in T.
template <typename T>
ProportionalBiasResult<T> ProportionalBias(std::span<const SlopePoint> sortedPairs, T alpha,
                                           const ParallelFor& parallel = {}, bool lineOnly = false,
                                           DifferenceReference reference = DifferenceReference::Standard,
                                           PointScale scale = {});
// The same from the pairs' LevelDifferenceMoments (computed at the same
// reference and scale), which a caller shares with other measures.
template <typename T>
ProportionalBiasResult<T> ProportionalBias(std::span<const SlopePoint> sortedPairs, const PairedMoments& levelDifference,
                                           T alpha, const ParallelFor& parallel, bool lineOnly,
                                           DifferenceReference reference, PointScale scale);
template <typename T>
ProportionalBiasResult<T> ProportionalBias(std::span<const T> standard, std::span<const T> tested, T alpha);

// Kendall's τ-b between |tested − standard| and standard, with the normal
// approximation's two-sided p-value (kendall_tau.h).  A significant τ says
// the differences grow (or shrink) with the standard, so the percent errors
// describe the agreement better than the absolute ones.  Against the mean,
// τ-b between |d| and (x + y)/2, stored in T.  Ties are equality of the
// values stored in T, or at a scale of the decimals written.
template <typename T>
KendallTauResult<T> Heteroscedasticity(std::span<const SlopePoint> sortedPairs, T alpha,
                                       const ParallelFor& parallel = {},
                                       DifferenceReference reference = DifferenceReference::Standard,
                                       PointScale scale = {});
template <typename T>
KendallTauResult<T> Heteroscedasticity(std::span<const T> standard, std::span<const T> tested, T alpha);

}  // namespace errscope
