#pragma once
// Non-parametric limits of agreement: the alpha/2 and 1 − alpha/2 sample
// quantiles of the differences (Bland and Altman 1999, §7), for differences
// that are not normal, each with its exact distribution-free confidence
// interval from order statistics.
//
// The quantile of probability p is Hyndman and Fan's (1996) definition 6:
// at the rank h = (n + 1)·p, x(⌊h⌋) + (h − ⌊h⌋)·(x(⌊h⌋ + 1) − x(⌊h⌋)), held
// to x(1) and x(n) outside [1, n].  Its interval is [x(r), x(s)]: with B the
// binomial count of n trials with probability p, x(r) ≤ ξp ≤ x(s) holds with
// probability P(r ≤ B ≤ s − 1) for any continuous distribution (David and
// Nagaraja 2003, §7.1), and r is the largest rank with P(B ≤ r − 1) ≤ alpha/2,
// s the smallest with P(B ≥ s) ≤ alpha/2, so each tail holds at most alpha/2
// and the interval at least 1 − alpha.  With too few differences no order
// statistic bounds one end: (1 − p)^n > alpha/2 leaves the lower quantile
// unbounded below (and p^n > alpha/2 the upper one above).
#include <cstddef>
#include <span>

#include "core/interval.h"
#include "core/parallel_for.h"
#include "stats/exact_slope.h"
#include "stats/scaled_differences.h"

namespace errscope {

template <typename T>
struct SampleQuantile {
  T value = 0;
  bool intervalDefined = false;   // both ends are order statistics
  Interval<T> interval;
  std::size_t lowerRank = 0, upperRank = 0;  // r and s, from 1; 0 for an end no rank bounds
  T coverage = 0;                 // P(r ≤ B ≤ s − 1), the interval's exact confidence
};

template <typename T>
struct NonparametricLimitsResult {
  // False for fewer than 2 differences defined; every other field but the
  // counts is then 0.
  bool defined = false;
  std::size_t pairs = 0, leftOut = 0;  // as LimitsOfAgreementResult's
  SampleQuantile<T> lower, upper;      // the quantiles alpha/2 and 1 − alpha/2
  // The fewest differences whose order statistics bound both intervals:
  // the least n with (1 − alpha/2)^n ≤ alpha/2.
  std::size_t pairsToBound = 0;
};

// The limits of the pairs' differences on `scale` (ScaledDifference; for a
// ratio the quantiles of the log ratio taken to their exponentials, which
// are the ratio's own order statistics), at the two-sided level alpha.
template <typename T>
NonparametricLimitsResult<T> NonparametricLimits(std::span<const SlopePoint> sortedPairs, T alpha,
                                                 DifferenceScale scale = DifferenceScale::Absolute,
                                                 DifferenceReference reference = DifferenceReference::Standard,
                                                 const ParallelFor& parallel = {}, PointScale points = {});

}  // namespace errscope
