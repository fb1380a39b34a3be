#pragma once
// Passing–Bablok regression (Passing and Bablok 1983) of the tested values y
// on the standard x: the shifted median of the pairwise slopes, the median
// intercept, their rank-based confidence intervals and the cusum test of
// linearity.
//
// The points are the pairs sorted by (x, y) (stats/paired_points.h), so
// that nothing depends on the order of the rows.  The slopes S_ij =
// (y_j − y_i)/(x_j − x_i), i < j in that order, are the real quotients of
// the stored values, ordered exactly (stats/slope_selection.h):
// - identical points (x_i = x_j, y_i = y_j) give no slope;
// - equal standards with different y give +∞ (y_j > y_i in that order);
//   the sign of such a slope moves only K: the slopes a shifted median
//   counts from lie above −1, where ±∞ stand next to each other once the
//   slopes below −1 are moved past +∞, so no estimate depends on it;
// - slopes of exactly −1 (x_i + y_i = x_j + y_j) are left out, as the
//   method defines.
// Of the N slopes left, K are below −1.  With S_(k) the k-th smallest, the
// slope b is S_((N+1)/2 + K) for odd N, the mean of S_(N/2 + K) and
// S_(N/2 + 1 + K) for even N; its interval [S_(M1 + K), S_(M2 + K)],
// M1 = (N − C)/2 rounded (halves to even), M2 = N − M1 + 1,
// C = z·√(n(n − 1)(2n + 5)/18), z the normal quantile 1 − alpha/2.  The
// intercept is median(y − b·x), its interval [median(y − b_U·x),
// median(y − b_L·x)] (b_L, b_U the slope's limits).  Every one of them is
// exact: the order statistics equal sorting all the slopes, b is the exact
// quotient of its pair (or the exact mean of two), each intercept y − b·x
// is ordered exactly with that b, and each reported value is its exact
// value rounded once to T, to nearest; an offset common to the standards
// costs the intercept no digit.  Points that are the decimals written, as
// whole numbers at a scale, make every one of those comparisons exact on the
// decimals, and each intercept is then its exact value over the scale,
// rounded once (stats/scaled_intercept.h); the slopes and the cusum test do
// not depend on the scale.
#include <cstdint>
#include <optional>
#include <span>

#include "core/interval.h"
#include "core/parallel_for.h"
#include "stats/paired_points.h"
#include "stats/slope_selection.h"

namespace errscope {

// The line the regression selected, exactly: its slope as the real number
// it is and the point (or the two points) of its median intercept, in the
// points' coordinates (whole numbers at the scale 10^decimals, or the
// values themselves: −1).
struct ExactLine {
  SlopeValue slope;
  SlopePoint point{}, previous{};
  bool mean = false;  // the intercept is the mean of those through previous and point
  int decimals = -1;
};

// The difference tested − standard of the exact line at the level X (a
// value, not scaled), a + (b − 1)·X, correctly rounded to T.
template <typename T>
T RoundBiasAt(const ExactLine& line, double level);

template <typename T>
struct PassingBablokResult {
  // The slopes counted: N (−1 left out), K (below −1), the −1s left out.
  std::int64_t slopeCount = 0;
  std::int64_t belowMinusOne = 0;
  std::int64_t minusOneCount = 0;
  // False when the shifted median's ranks fall outside 1..N or the slope is
  // infinite (no slopes at all: fewer than 2 points or all identical; most
  // standards equal); every estimate is then 0.
  bool defined = false;
  T slope = 0;
  T intercept = 0;
  // False when M1 < 1 (too few points for the level), a limit's rank falls
  // outside 1..N, or a limit is infinite.
  bool intervalsDefined = false;
  Interval<T> slopeInterval;
  Interval<T> interceptInterval;
  // Cusum test of linearity (Passing and Bablok 1983, section 5): each
  // point's side of the line y = a + b·x (a, b the exact intercept and
  // slope) decided exactly, a point on it on neither side; the points
  // above score +√(L/l), those below −√(l/L) (l above, L below), and the
  // scores are summed in the order of the points' positions along the
  // line, x + b·y, points at the same position one step (the cusum read
  // after all of them).  After a step with A points above and B below so
  // far the cusum is (A·L − B·l)/√(l·L); the statistic is
  // H = max|cusum| / √(L + 1).  Linearity is rejected when H exceeds h,
  // the 1 − alpha quantile of Kolmogorov's limiting distribution
  // (P(K > h) = alpha: 1.36 at .05, 1.63 at .01, the values of their
  // table); the p-value is P(K > H).  With no point on one side (l = 0 or
  // L = 0) every score is 0: H = 0, p = 1.  Defined with the slope.
  std::int64_t above = 0;
  std::int64_t below = 0;
  std::int64_t cusumExtreme = 0;  // max |A·L − B·l| over the steps, exactly
  T cusumMaximum = 0;
  T cusumStatistic = 0;
  T cusumCritical = 0;
  T cusumPValue = 1;
  bool linear = false;  // H ≤ h (linearity not rejected)
  // The slope and intercept exactly, with the slope (none when not defined).
  std::optional<ExactLine> line;
};

// What to compute: everything, or only the slope and the intercept (no
// intervals, no cusum test: a bootstrap's resamples).
enum class PassingBablokScope { All, Estimates };

// At the two-sided level alpha (0 < alpha < 1), for the intervals and the
// cusum test alike, over the pairs sorted by (x, y) (SortedPairs), values
// of T or whole numbers at `scale`.  `tuning` only changes how fast the
// slopes are found; on `parallel` the slope selection's sorts run in parts
// fixed by the data (the same result on any number of threads).
template <typename T>
PassingBablokResult<T> PassingBablok(std::span<const SlopePoint> sortedPairs, T alpha, SlopeSelectionTuning tuning = {},
                                     const ParallelFor& parallel = {},
                                     PassingBablokScope scope = PassingBablokScope::All, PointScale scale = {});
// The same of the pairs at the same index of standard and tested.
template <typename T>
PassingBablokResult<T> PassingBablok(std::span<const T> standard, std::span<const T> tested, T alpha,
                                     SlopeSelectionTuning tuning = {});

// Kolmogorov's limiting distribution: P(K > h).
Ext KolmogorovSurvival(Ext h);
// h with P(K > h) = alpha.
Ext KolmogorovQuantile(Ext alpha);

}  // namespace errscope
