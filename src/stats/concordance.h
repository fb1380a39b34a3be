#pragma once
// Lin's (1989, 2000) concordance correlation coefficient of tested y with
// standard x: ρc = 2·s_xy / (s_x² + s_y² + (x̄ − ȳ)²), the moments with
// divisor n, its precision factor (Pearson's r) and accuracy factor
// C_b = ρc / r, and the confidence interval from Fisher's z with Lin's
// asymptotic variance.
#include <span>

#include "core/interval.h"
#include "core/parallel_for.h"
#include "stats/exact_slope.h"
#include "stats/paired_points.h"

namespace errscope {

template <typename T>
struct ConcordanceResult {
  // False for fewer than 2 pairs, or when both series are constant and equal
  // (0/0); every other field is then 0.  Two constant series that differ
  // give ρc = 0.
  bool defined = false;
  T rho = 0;
  // Pearson's r and C_b need spread in both series (else false and 0).
  // C_b is computed as 2·s_x·s_y / (s_x² + s_y² + (x̄ − ȳ)²), which equals
  // ρc / r and stays defined when r = 0.
  bool factorsDefined = false;
  T pearson = 0;
  T accuracy = 0;
  T scaleShift = 0;     // v = s_y / s_x
  T locationShift = 0;  // u = (ȳ − x̄) / √(s_x·s_y)
  // tanh(atanh ρc ± z·σ), z the normal quantile 1 − alpha/2 and
  // σ² = [(1 − r²)ρc² / ((1 − ρc²)r²) + 2ρc³(1 − ρc)u² / (r(1 − ρc²)²)
  //       − ρc⁴u⁴ / (2r²(1 − ρc²)²)] / (n − 2)
  // (Lin 1989, corrected 2000; the "z-transform" interval of R's
  // epiR::epi.ccc).  Defined for n ≥ 3 with spread in both series and
  // |ρc| < 1 (points all on the identity line have no interval).
  bool intervalDefined = false;
  Interval<T> interval;
};

// Over the pairs sorted by (x, y) (stats/paired_points.h), at their scale:
// the same bits whatever the order of the rows.  The second form sorts them
// first.
template <typename T>
ConcordanceResult<T> Concordance(std::span<const SlopePoint> sortedPairs, T alpha, const ParallelFor& parallel = {},
                                 PointScale scale = {});
template <typename T>
ConcordanceResult<T> Concordance(std::span<const T> standard, std::span<const T> tested, T alpha);

}  // namespace errscope
