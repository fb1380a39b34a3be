#pragma once
// Deming regression of the tested values y on the standard x, both measured
// with error, with jackknife confidence intervals (Linnet 1990).
#include <cstddef>
#include <functional>
#include <optional>
#include <span>

#include "core/arith.h"
#include "core/interval.h"
#include "core/parallel_for.h"
#include "stats/exact_slope.h"
#include "stats/paired_points.h"

namespace errscope {

// A Deming line unrounded, and what its jackknife found, for the line's
// value at a level (stats/decision_level_bias.h): with v = a + b·c the line
// at the centre c (the mean of the standards), the leave-one-out estimates'
// sums of squares and products about their means, Σ(v₋ⱼ − v̄₋)²,
// Σ(b₋ⱼ − b̄₋)² and Σ(v₋ⱼ − v̄₋)(b₋ⱼ − b̄₋), and the Student quantile t.
struct DemingLine {
  Ext slope = 0, intercept = 0, centre = 0;
  std::size_t pairs = 0;
  Ext valueSquares = 0, slopeSquares = 0, crossProducts = 0;
  Ext t = 0;
};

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
  DemingLine line;  // with the slope; its jackknife's sums with the intervals
};

// The Deming slope from the sums about the means u = Σ(x − x̄)², q = Σ(y − ȳ)²,
// p = Σ(x − x̄)(y − ȳ) (weighted or not), in the form that does not cancel;
// none for a vertical or undetermined line.
std::optional<Ext> DemingSlopeOf(Ext u, Ext q, Ext p, Ext lambda);

// total − part, a leave-one-out sum: 0 within the rounding of its terms.
Ext LeaveOut(Ext total, Ext part);

// The jackknife of a line fitted to result.line.pairs pairs (slope,
// intercept, centre and pairs set): shift(j, δb, δa) gives the leave-one-out
// estimates' differences from the full ones, false where there is none (the
// intervals then stay undefined); it is called twice for each j, on any
// thread of `parallel`.
using LeaveOneOutShift = std::function<bool(std::size_t j, Ext& slopeShift, Ext& interceptShift)>;
template <typename T>
void SetJackknifeIntervals(DemingResult<T>& result, const LeaveOneOutShift& shift, T alpha,
                           const ParallelFor& parallel);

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
