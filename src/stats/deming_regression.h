#pragma once
// Deming regression of the tested values y on the standard x, both measured
// with error, with jackknife confidence intervals (Linnet 1990).
#include <span>

#include "core/interval.h"
#include "core/parallel_for.h"
#include "stats/exact_slope.h"
#include "stats/paired_points.h"

namespace errscope {

template <typename T>
struct DemingResult {
  // False for fewer than 3 pairs, or when the fitted line would be vertical
  // or is not determined (Σ(x − x̄)(y − ȳ) = 0 with λ·Σ(y − ȳ)² ≥ Σ(x − x̄)²;
  // all standards equal, or all points identical, among them); every other
  // field is then 0.
  bool defined = false;
  T slope = 0;
  T intercept = 0;
  // The jackknife: from the n leave-one-out estimates θ₋ⱼ, the standard
  // error √((n − 1)/n · Σ(θ₋ⱼ − mean θ₋)²) and the interval
  // θ ± t·SE, t the Student quantile 1 − alpha/2 with n − 2 degrees of
  // freedom, centred on the estimate from all pairs.  False (and 0) when a
  // leave-one-out line is itself undefined.
  bool intervalsDefined = false;
  T slopeStandardError = 0;
  T interceptStandardError = 0;
  Interval<T> slopeInterval;
  Interval<T> interceptInterval;
};

// errorRatio λ = σ²(standard's errors) / σ²(tested's errors), the ratio of
// the error variances of x and y (the convention of Linnet 1990 and CLSI
// EP09); λ = 1 is orthogonal regression, λ → 0 tends to least squares of y
// on x.  The slope minimises Σ[(x − X)²/λ + (y − Y)²] over the points (X, Y)
// of the line:
//   slope = [λq − u + √((λq − u)² + 4λp²)] / (2λp),
//   intercept = ȳ − slope·x̄,
// with u = Σ(x − x̄)², q = Σ(y − ȳ)², p = Σ(x − x̄)(y − ȳ).  Expects
// errorRatio > 0 and 0 < alpha < 1.
// Over the pairs sorted by (x, y) (stats/paired_points.h), at their scale:
// the same bits whatever the order of the rows.  The second form sorts them
// first.  With `lineOnly` (a figure's line) no jackknife: the intervals
// undefined.
template <typename T>
DemingResult<T> DemingRegression(std::span<const SlopePoint> sortedPairs, T errorRatio, T alpha,
                                 const ParallelFor& parallel = {}, bool lineOnly = false, PointScale scale = {});
template <typename T>
DemingResult<T> DemingRegression(std::span<const T> standard, std::span<const T> tested, T errorRatio, T alpha);

}  // namespace errscope
