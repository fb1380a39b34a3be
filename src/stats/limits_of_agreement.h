#pragma once
// Limits of agreement (Bland and Altman 1986): the mean difference
// d̄ = mean(tested − standard) ± z·SD, z the normal quantile 1 − alpha/2, with
// a confidence interval for each limit, exact and approximate.
#include <span>

#include "core/interval.h"
#include "core/parallel_for.h"
#include "stats/exact_slope.h"
#include "stats/paired_moments.h"
#include "stats/paired_points.h"
#include "stats/scaled_differences.h"

namespace errscope {

template <typename T>
struct LimitsOfAgreementResult {
  // False for fewer than 2 differences defined; every other field but the
  // two counts is then 0.
  bool defined = false;
  std::size_t pairs = 0;    // the pairs whose difference is defined on the scale
  std::size_t leftOut = 0;  // the pairs whose difference is not (a level of 0, a ratio of values not positive)
  // For a ratio every number below but the standard deviation is of the log
  // ratio and reported as its exponential: the bias the geometric mean of
  // tested/standard, the limits and their intervals ratios.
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
// first.  On a percent or ratio scale the differences are those of
// ScaledDifference, the pairs where it is not defined left out (and
// counted).
template <typename T>
LimitsOfAgreementResult<T> LimitsOfAgreement(std::span<const SlopePoint> sortedPairs, T alpha,
                                             const ParallelFor& parallel = {},
                                             DifferenceScale scale = DifferenceScale::Absolute,
                                             DifferenceReference reference = DifferenceReference::Standard,
                                             PointScale points = {});
template <typename T>
LimitsOfAgreementResult<T> LimitsOfAgreement(std::span<const T> standard, std::span<const T> tested, T alpha);

// The limits on the absolute scale from the pairs' LevelDifferenceMoments,
// which a caller shares with other measures: the same bits as
// LimitsOfAgreement of those pairs at the same scale.
template <typename T>
LimitsOfAgreementResult<T> AbsoluteLimitsOfAgreement(const PairedMoments& levelDifference, T alpha);

}  // namespace errscope
