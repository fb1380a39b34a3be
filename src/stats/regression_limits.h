#pragma once
// Regression-based limits of agreement (Bland and Altman 1999, §3.2, "a
// regression approach for nonuniform differences"): when the bias or the
// spread of the differences d = tested − standard changes with the level A
// (the standard, or the mean of both), the bias is the least-squares line
// D = b0 + b1·A, the spread the least-squares line of the absolute residuals
// |R| = c0 + c1·A, and since E|R| = σ·√(2/π) for normal residuals the
// standard deviation at A is √(π/2)·(c0 + c1·A); the limits are
// D ± z·√(π/2)·(c0 + c1·A), two straight lines.
#include <span>

#include "core/parallel_for.h"
#include "stats/exact_slope.h"
#include "stats/level_difference_moments.h"
#include "stats/scaled_differences.h"

namespace errscope {

// A straight line y = intercept + slope·A.
template <typename T>
struct LevelLine {
  T intercept = 0, slope = 0;
};

template <typename T>
struct RegressionLimitsResult {
  // False for fewer than 3 pairs or when every level is equal (no line).
  bool defined = false;
  LevelLine<T> bias;                // b0 + b1·A
  LevelLine<T> standardDeviation;   // √(π/2)·(c0 + c1·A)
  T z = 0;                          // the normal quantile 1 − alpha/2
  LevelLine<T> lower, upper;        // bias ∓ z·standardDeviation
};

// Over the pairs sorted by (x, y) (stats/paired_points.h), at the two-sided
// level alpha (0 < alpha < 1); A the level `reference` names, stored in T.
// Every sum in the pairs' order, in fixed blocks on `parallel`: the same
// bits whatever the order of the rows and the number of threads.  At a
// scale (the decimals written) the differences and levels are the exact
// decimal ones rounded once.
template <typename T>
RegressionLimitsResult<T> RegressionLimits(std::span<const SlopePoint> sortedPairs, T alpha,
                                           DifferenceReference reference, const ParallelFor& parallel = {},
                                           PointScale points = {});
// The same from the pairs' LevelDifferenceMoments (computed at the same
// reference and scale), which a caller shares with other measures.
template <typename T>
RegressionLimitsResult<T> RegressionLimits(std::span<const SlopePoint> sortedPairs,
                                           const PairedMoments& levelDifference, T alpha,
                                           DifferenceReference reference, const ParallelFor& parallel,
                                           PointScale points);

}  // namespace errscope
