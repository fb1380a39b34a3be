#pragma once
// The bias at decision levels (CLSI EP09): the difference tested − standard
// that a fitted line y = a + b·x predicts at a level X of the standard,
// a + (b − 1)·X, with its interval, from each of the three regressions.
//
// - Least squares (of d = y − x on x, the proportional bias's line): the
//   mean of d at X, d̄ + b_d·(X − x̄), with the Student interval of a mean
//   response, ± t·s·√(1/n + (X − x̄)²/Σ(x − x̄)²), n − 2 degrees of freedom.
// - Deming (weighted or not): a + (b − 1)·X from the unrounded line, its
//   interval ± t·SE from the same jackknife as the slope's and intercept's
//   (SE² = (n − 1)/n·Σ(δ₋ⱼ − δ̄₋)² over the leave-one-out shifts of the
//   line's value at X, formed from the shifts' sums at the mean standard,
//   which carry their covariance).
// - Passing–Bablok: a + (b − 1)·X from the exact slope and median
//   intercept, rounded once, without an interval here: the rank-based
//   intervals of slope and intercept come with no joint distribution, and
//   the one interval they give together (the extremes of a + (b − 1)·X over
//   the corners of the two intervals) is not invariant to an offset of the
//   data (10⁰ to 10² wide for the same file moved by 1000).  Its interval is
//   the bootstrap's (stats/bootstrap.h).
// Each value is T; every list has one entry per level, in the order given.
#include <span>
#include <vector>

#include "core/interval.h"
#include "core/parallel_for.h"
#include "stats/deming_regression.h"
#include "stats/passing_bablok.h"

namespace errscope {

template <typename T>
struct LevelBiases {
  bool defined = false;           // the line is defined (else every list is empty)
  std::vector<T> bias;
  bool intervalsDefined = false;  // its intervals are (else `intervals` is empty)
  std::vector<Interval<T>> intervals;
};

// Least squares of d on x over the pairs sorted by (x, y); not defined for
// fewer than 3 pairs or all standards equal.  With `valuesOnly` no intervals.
// At a scale (the decimals written) d is the exact decimal difference
// rounded once and x the standard as read.
template <typename T>
LevelBiases<T> LeastSquaresBiasAt(std::span<const SlopePoint> sortedPairs, std::span<const T> levels, T alpha,
                                  const ParallelFor& parallel = {}, bool valuesOnly = false, PointScale scale = {});

// From a Deming fit (its intervals as the fit's own).
template <typename T>
LevelBiases<T> DemingBiasAt(const DemingResult<T>& fit, std::span<const T> levels);

// From a Passing–Bablok fit: the values only.
template <typename T>
LevelBiases<T> PassingBablokBiasAt(const PassingBablokResult<T>& fit, std::span<const T> levels);

}  // namespace errscope
