#include "stats/passing_bablok.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include <boost/math/constants/constants.hpp>
#include <boost/math/distributions/normal.hpp>

#include "core/arith.h"
#include "core/contract.h"
#include "stats/inversion_count.h"

namespace errscope {
namespace {

// The observations sorted by (x, y), ties in the order of the observations.
struct Observation {
  double x, y;
  std::uint32_t index;
};

std::vector<Observation> SortedObservations(const std::vector<Ext>& x, const std::vector<Ext>& y) {
  std::vector<Observation> points(x.size());
  for (std::size_t i = 0; i < x.size(); ++i)
    points[i] = {static_cast<double>(x[i]), static_cast<double>(y[i]), static_cast<std::uint32_t>(i)};
  std::sort(points.begin(), points.end(), [](const Observation& a, const Observation& b) {
    return a.x < b.x || (a.x == b.x && (a.y < b.y || (a.y == b.y && a.index < b.index)));
  });
  return points;
}

// The pairs of equal standards, by the sign of y_j − y_i in the order of the
// observations (i < j): rising ones are +∞, falling ones −∞, the rest are
// identical points.  Within a run of equal x sorted by y, a falling pair is
// one whose observations stand in the wrong order.
struct InfiniteSlopes {
  std::int64_t positive = 0, negative = 0;
};

InfiniteSlopes CountInfiniteSlopes(const std::vector<Observation>& sorted) {
  InfiniteSlopes result;
  std::vector<std::uint32_t> indices;
  for (std::size_t start = 0, i = 1; i <= sorted.size(); ++i) {
    if (i < sorted.size() && sorted[i].x == sorted[start].x) continue;
    const auto g = static_cast<std::int64_t>(i - start);
    if (g > 1) {
      indices.clear();
      std::int64_t identical = 0, run = 1;
      for (std::size_t k = start; k < i; ++k) {
        indices.push_back(sorted[k].index);
        const bool same = k > start && sorted[k].y == sorted[k - 1].y;
        identical += same ? run : 0;  // one pair with each identical point before it
        run = same ? run + 1 : 1;
      }
      const std::int64_t falling = CountInversions(indices, std::less<std::uint32_t>());
      result.negative += falling;
      result.positive += g * (g - 1) / 2 - falling - identical;
    }
    start = i;
  }
  return result;
}

// The intercepts y − b·x of the points at one slope b, estimated in
// extended precision: one product and one difference, each rounded by at
// most 2^-64 of its magnitude, so that every estimate lies within
// 2^-62·(|b·x| + |y|) of its exact value, and within the largest such
// bound, `radius`, of it.
struct InterceptEstimates {
  std::vector<Ext> values;
  Ext radius = 0;
};

InterceptEstimates EstimateIntercepts(const std::vector<SlopePoint>& points, double b) {
  InterceptEstimates e;
  e.values.resize(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    e.values[i] = EstimateIntercept(points[i], b);
    e.radius = std::max(e.radius, (std::fabs(Ext{b} * points[i].x) + std::fabs(Ext{points[i].y})) * 0x1p-62L);
  }
  return e;
}

// The points of the k-th (from 0) smallest exact intercept and, with
// `previous`, of the (k − 1)-th.  The j-th estimate lies within the radius
// R of the j-th exact intercept: points whose estimates lie more than 2R
// below the lowest estimate wanted are below every intercept wanted, those
// more than 2R above the highest are above, and the few between are ordered
// exactly (CompareIntercepts).  The limits are set 3R out: forming them
// rounds by about R/4 at most (R is at least two units in the last place of
// every estimate).
struct MiddlePoints {
  SlopePoint point, previous;
};

MiddlePoints PointsOfIntercept(const std::vector<SlopePoint>& points, const InterceptEstimates& e, double b,
                               std::size_t k, bool previous) {
  std::vector<Ext> sorted = e.values;
  const auto kth = sorted.begin() + static_cast<std::ptrdiff_t>(k);
  std::nth_element(sorted.begin(), kth, sorted.end());
  const Ext lowest = previous ? *std::max_element(sorted.begin(), kth) : *kth;
  const Ext low = lowest - 3 * e.radius, high = *kth + 3 * e.radius;
  std::size_t below = 0;
  std::vector<SlopePoint> middle;
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (e.values[i] < low)
      ++below;
    else if (!(e.values[i] > high))
      middle.push_back(points[i]);
  }
  ERRSCOPE_EXPECTS(k >= below + (previous ? 1 : 0) && k - below < middle.size());
  const auto exactlyBelow = [b](const SlopePoint& p, const SlopePoint& q) { return CompareIntercepts(p, q, b) < 0; };
  const auto at = middle.begin() + static_cast<std::ptrdiff_t>(k - below);
  std::nth_element(middle.begin(), at, middle.end(), exactlyBelow);
  return {*at, previous ? *std::max_element(middle.begin(), at, exactlyBelow) : SlopePoint{}};
}

// The median of the intercepts y − b·x, exactly: the middle one (or the
// mean of the middle two) rounded once to T, so that an offset common to
// the standards costs it no digit.  The extended estimate serves the cusum
// test.
template <typename T>
struct MedianInterceptOf {
  T value;
  Ext estimate;
};

template <typename T>
MedianInterceptOf<T> MedianIntercept(const std::vector<SlopePoint>& points, T slope) {
  const double b = slope;
  const bool odd = points.size() % 2 == 1;
  const MiddlePoints m = PointsOfIntercept(points, EstimateIntercepts(points, b), b, points.size() / 2, !odd);
  if (odd) return {RoundIntercept<T>(m.point, b), EstimateIntercept(m.point, b)};
  return {RoundMeanOfIntercepts<T>(m.previous, m.point, b),
          EstimateIntercept(m.previous, b) / 2 + EstimateIntercept(m.point, b) / 2};
}

}  // namespace

// Kolmogorov's series: for h ≥ 1, P(K > h) = 2 Σ (−1)^(k−1) e^(−2k²h²);
// below, the equivalent theta form P(K ≤ h) = √(2π)/h Σ e^(−(2k−1)²π²/(8h²)),
// which converges fast there.  Boost.Math (1.74) has no Kolmogorov
// distribution, hence these few lines.
Ext KolmogorovSurvival(Ext h) {
  if (!(h > 0)) return 1;
  if (h >= 1) {
    Ext sum = 0;
    for (int k = 1; k <= 100; ++k) {
      const Ext term = std::exp(-2 * Ext(k) * k * h * h);
      sum += (k % 2 == 1 ? term : -term);
      if (term < 1e-30L) break;
    }
    return std::clamp(2 * sum, Ext{0}, Ext{1});
  }
  const Ext pi = boost::math::constants::pi<Ext>();
  Ext sum = 0;
  for (int k = 1; k <= 100; ++k) {
    const Ext odd = 2 * Ext(k) - 1;
    const Ext term = std::exp(-odd * odd * pi * pi / (8 * h * h));
    sum += term;
    if (term < 1e-30L * sum) break;
  }
  return std::clamp(1 - std::sqrt(2 * pi) / h * sum, Ext{0}, Ext{1});
}

Ext KolmogorovQuantile(Ext alpha) {
  ERRSCOPE_EXPECTS(alpha > 0 && alpha < 1);
  Ext lo = 0.05L, hi = 10;  // P(K > 0.05) = 1 to extended precision, P(K > 10) = 0
  for (int i = 0; i < 100; ++i) {
    const Ext mid = (lo + hi) / 2;
    (KolmogorovSurvival(mid) > alpha ? lo : hi) = mid;
  }
  return (lo + hi) / 2;
}

namespace {

// The cusum of the residuals' scores along the line (a, b).  A point lies on
// the line when its own intercept y − b·x is the median one, so the
// residuals are those intercepts less the median (before it is rounded to T).
template <typename T>
void CusumTest(const std::vector<Ext>& x, const std::vector<Ext>& y, Ext a, Ext b, T alpha,
               PassingBablokResult<T>& result) {
  const std::size_t n = x.size();
  // A point's place along the line, an extended value held exactly as two
  // doubles (compared in that order: its order at double speed).
  struct Projection {
    double high, low;
    std::uint32_t index;
  };
  std::vector<Ext> residual(n);
  std::vector<Projection> order(n);
  std::int64_t above = 0, below = 0;
  for (std::size_t i = 0; i < n; ++i) {
    residual[i] = (y[i] - b * x[i]) - a;
    above += residual[i] > 0;
    below += residual[i] < 0;
    const Ext position = x[i] + b * (y[i] - a);
    const auto high = static_cast<double>(position);
    order[i] = {high, static_cast<double>(position - high), static_cast<std::uint32_t>(i)};
  }
  std::sort(order.begin(), order.end(), [](const Projection& p, const Projection& q) {
    if (p.high != q.high) return p.high < q.high;
    return p.low < q.low || (p.low == q.low && p.index < q.index);
  });
  Ext maximum = 0;
  if (above > 0 && below > 0) {
    const Ext up = std::sqrt(static_cast<Ext>(below) / static_cast<Ext>(above));
    const Ext down = std::sqrt(static_cast<Ext>(above) / static_cast<Ext>(below));
    Ext cusum = 0;
    for (const Projection& p : order) {
      if (residual[p.index] > 0) cusum += up;
      if (residual[p.index] < 0) cusum -= down;
      maximum = std::max(maximum, std::fabs(cusum));
    }
  }
  const Ext statistic = maximum / std::sqrt(static_cast<Ext>(below) + 1);
  const Ext critical = KolmogorovQuantile(alpha);
  result.above = above;
  result.below = below;
  result.cusumMaximum = StoreAs<T>(maximum);
  result.cusumStatistic = StoreAs<T>(statistic);
  result.cusumCritical = StoreAs<T>(critical);
  result.cusumPValue = StoreAs<T>(KolmogorovSurvival(statistic));
  result.linear = !(statistic > critical);
}

}  // namespace

template <typename T>
PassingBablokResult<T> PassingBablok(std::span<const T> standard, std::span<const T> tested, T alpha,
                                     SlopeSelectionTuning tuning) {
  ERRSCOPE_EXPECTS(standard.size() == tested.size());
  ERRSCOPE_EXPECTS(alpha > 0 && alpha < 1);
  PassingBablokResult<T> result;
  const std::size_t n = standard.size();
  std::vector<Ext> x(n), y(n);
  for (std::size_t i = 0; i < n; ++i) x[i] = standard[i], y[i] = tested[i];

  const std::vector<Observation> sorted = SortedObservations(x, y);
  const InfiniteSlopes infinite = CountInfiniteSlopes(sorted);
  std::vector<double> sortedX(n), sortedY(n);
  for (std::size_t i = 0; i < n; ++i) sortedX[i] = sorted[i].x, sortedY[i] = sorted[i].y;
  PairwiseSlopes slopes(sortedX, sortedY, tuning);
  const PairwiseSlopes::MinusOneCounts minusOne = slopes.countMinusOne();
  const std::int64_t finite = slopes.finiteCount();
  const std::int64_t count = finite - minusOne.equal + infinite.positive + infinite.negative;
  const std::int64_t shift = infinite.negative + minusOne.below;
  result.slopeCount = count;
  result.belowMinusOne = shift;
  result.minusOneCount = minusOne.equal;

  // S_(k) of the N slopes kept, through the ranks among the finite ones.
  const auto finiteRank = [&](std::int64_t k) {
    const std::int64_t j = k - infinite.negative;
    return j <= minusOne.below ? j : j + minusOne.equal;
  };
  const auto isFinite = [&](std::int64_t k) {
    return k > infinite.negative && k <= infinite.negative + finite - minusOne.equal;
  };
  const auto valid = [&](std::int64_t k) { return k >= 1 && k <= count; };

  const bool odd = count % 2 == 1;
  const std::int64_t median = odd ? (count + 1) / 2 + shift : count / 2 + shift;
  const std::int64_t medianRanks[2] = {median, median + 1};
  const int medianCount = odd ? 1 : 2;
  bool medianValid = count > 0;
  for (int i = 0; i < medianCount; ++i) medianValid = medianValid && valid(medianRanks[i]);

  const Ext e = static_cast<Ext>(n);
  const Ext z = boost::math::quantile(boost::math::complement(boost::math::normal_distribution<Ext>(), Ext{alpha} / 2));
  const Ext c = z * std::sqrt(e * (e - 1) * (2 * e + 5) / 18);
  const auto m1 = static_cast<std::int64_t>(std::nearbyint((static_cast<Ext>(count) - c) / 2));
  const std::int64_t m2 = count - m1 + 1;
  const bool limitsValid = medianValid && m1 >= 1 && valid(m1 + shift) && valid(m2 + shift);
  const std::int64_t limitRanks[2] = {m1 + shift, m2 + shift};

  // The order statistics needed: an estimate with an infinite one is undefined.
  bool medianFinite = medianValid, limitsFinite = limitsValid;
  for (int i = 0; i < medianCount; ++i) medianFinite = medianFinite && isFinite(medianRanks[i]);
  for (const std::int64_t k : limitRanks) limitsFinite = limitsFinite && isFinite(k);
  if (!medianFinite) return result;
  std::vector<std::int64_t> wanted;
  for (int i = 0; i < medianCount; ++i) wanted.push_back(finiteRank(medianRanks[i]));
  if (limitsFinite)
    for (const std::int64_t k : limitRanks) wanted.push_back(finiteRank(k));
  const std::vector<Slope> found = slopes.select(wanted);

  result.defined = true;
  result.slope = odd ? RoundSlope<T>(found[0]) : RoundMeanOfSlopes<T>(found[0], found[1]);
  const std::vector<SlopePoint>& points = slopes.points();
  const MedianInterceptOf<T> intercept = MedianIntercept(points, result.slope);
  result.intercept = intercept.value;
  if (limitsFinite) {
    result.intervalsDefined = true;
    result.slopeInterval = {RoundSlope<T>(found[medianCount]), RoundSlope<T>(found[medianCount + 1])};
    // A limit equal to the slope (data on one line) shares its intercept.
    const auto interceptAt = [&](T b) { return b == result.slope ? intercept.value : MedianIntercept(points, b).value; };
    result.interceptInterval = {interceptAt(result.slopeInterval.upper), interceptAt(result.slopeInterval.lower)};
  }
  CusumTest<T>(x, y, intercept.estimate, result.slope, alpha, result);
  return result;
}

template PassingBablokResult<float> PassingBablok<float>(std::span<const float>, std::span<const float>, float,
                                                         SlopeSelectionTuning);
template PassingBablokResult<double> PassingBablok<double>(std::span<const double>, std::span<const double>, double,
                                                           SlopeSelectionTuning);

}  // namespace errscope
