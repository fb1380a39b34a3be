#pragma once
// Weighted Deming regression of the tested values y on the standard x for
// errors proportional to the level (Linnet 1990, "Estimation of the linear
// relationship between the measurements of two methods with proportional
// errors", Stat Med 9:1463–1473; Linnet 1993, Clin Chem 39:424–432): the
// Deming fit with each pair weighted by 1/L², L its level, reweighted until
// the line no longer changes, with jackknife intervals.
//
// The iteration.  The first weights take the level of a pair as the mean of
// its two values, L = (x + y)/2.  With the weights w, the weighted means and
// sums about them u = Σw(x − x̄)², q = Σw(y − ȳ)², p = Σw(x − x̄)(y − ȳ)
// give the Deming slope b (stats/deming_regression.h, the same λ) and
// a = ȳ − b·x̄.  The next weights take the level as the mean of the pair's
// estimated true values on that line, L = (X̂ + Ŷ)/2 with
// X̂ = x + λb·(y − a − b·x)/(1 + λb²), Ŷ = a + b·X̂ (the point of the line
// nearest the pair in the metric of the errors).  It stops when neither the
// slope nor the intercept moves by more than 2^-56 of its size (the
// intercept's size taken as |a| + |b·x̄|) from one fit to the next: the
// fixed point to extended precision, rounded once.  It converges in a few
// fits on data with proportional errors; after 100 fits without it, or at a
// level that is not positive (no weight: proportional errors need positive
// values), the regression is not defined and says which.
//
// The jackknife: each leave-one-out fit iterated in the same way from the
// full fit up to WeightedDemingRefitLimit pairs; beyond, the leave-one-out
// fits keep the full fit's weights (one weighted Deming fit each, in O(1)
// from the weighted sums: the weights' own change with one pair left out,
// of order 1/n, is what is left out).  The intervals are then formed as the
// unweighted regression's (the estimate ± t·SE, n − 2 degrees of freedom).
#include <span>

#include "stats/deming_regression.h"

namespace errscope {

inline constexpr int WeightedDemingMaxFits = 100;
inline constexpr std::size_t WeightedDemingRefitLimit = 1000;

enum class WeightedDemingOutcome { Converged, NotConverged, NonPositiveLevel, NoLine };

template <typename T>
struct WeightedDemingResult : DemingResult<T> {
  WeightedDemingOutcome outcome = WeightedDemingOutcome::NoLine;
  int fits = 0;             // the fits of the full data
  bool refitted = false;    // the jackknife's leave-one-out fits iterated (else the weights held)
};

// Over the pairs sorted by (x, y): the same bits whatever the order of the
// rows and on any number of threads.  Expects errorRatio > 0 and
// 0 < alpha < 1; fewer than 3 pairs: not defined.  With `lineOnly` no
// jackknife.  Points at a scale (the decimals written) are fitted as the
// values T holds, as the unweighted fit reads them.
template <typename T>
WeightedDemingResult<T> WeightedDeming(std::span<const SlopePoint> sortedPairs, T errorRatio, T alpha,
                                       const ParallelFor& parallel = {}, bool lineOnly = false,
                                       PointScale scale = {});

}  // namespace errscope
