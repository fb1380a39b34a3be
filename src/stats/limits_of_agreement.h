#pragma once
// Limits of agreement (Bland and Altman 1986): the mean difference
// d̄ = mean(tested − standard) ± z·SD, z the normal quantile 1 − alpha/2, with
// a confidence interval for each limit, exact and approximate.
#include <span>

#include "core/interval.h"
#include "core/parallel_for.h"
#include "stats/exact_slope.h"
#include "stats/paired_points.h"

namespace errscope {

template <typename T>
struct LimitsOfAgreementResult {
  // False for fewer than 2 pairs; every other field is then 0.
  bool defined = false;
  T bias = 0;               // d̄
  T standardDeviation = 0;  // SD of d, divisor n − 1
  T z = 0;                  // normal quantile 1 − alpha/2 (1.959964 at .05)
  T lower = 0;              // d̄ − z·SD
  T upper = 0;              // d̄ + z·SD
  // Exact intervals: √n·(d̄ − limit)/SD follows the noncentral t
  // distribution with n − 1 degrees of freedom and noncentrality ∓z·√n,
  // so the limit d̄ ± z·SD lies in [d̄ ± t'_lo·SD/√n, d̄ ± t'_hi·SD/√n], t'
  // the quantiles alpha/2 and 1 − alpha/2 of noncentral t(n − 1, z·√n).
  Interval<T> lowerExact;
  Interval<T> upperExact;
  // Approximate intervals of Bland and Altman (1986, 1999): limit ± t·SE,
  // SE = SD·√(3/n), t the Student quantile 1 − alpha/2 with n − 1 degrees of
  // freedom.
  Interval<T> lowerApproximate;
  Interval<T> upperApproximate;
};

// The limits of tested − standard at the two-sided level alpha (0 < alpha
// < 1), which sets both the limits' coverage (1 − alpha) and the confidence
// of their intervals.  Without spread (SD = 0, perfect agreement included)
// the limits and every interval are d̄.
// Over the pairs sorted by (x, y) (stats/paired_points.h), at their scale:
// the same bits whatever the order of the rows.  The second form sorts them
// first.
template <typename T>
LimitsOfAgreementResult<T> LimitsOfAgreement(std::span<const SlopePoint> sortedPairs, T alpha,
                                             const ParallelFor& parallel = {}, PointScale scale = {});
template <typename T>
LimitsOfAgreementResult<T> LimitsOfAgreement(std::span<const T> standard, std::span<const T> tested, T alpha);

}  // namespace errscope
