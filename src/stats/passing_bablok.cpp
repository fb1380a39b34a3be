#include "stats/passing_bablok.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numeric>
#include <vector>

#include <boost/math/constants/constants.hpp>
#include <boost/math/distributions/normal.hpp>

#include "core/arith.h"
#include "core/contract.h"
#include "stats/inversion_count.h"

namespace errscope {
namespace {

constexpr Ext Infinity = std::numeric_limits<Ext>::infinity();

// Σ t(t − 1)/2 over the runs of equal values (by `same`) of a sorted range.
template <typename Item, typename Same>
std::int64_t TiedPairs(const std::vector<Item>& sorted, Same same) {
  std::int64_t pairs = 0;
  for (std::size_t start = 0, i = 1; i <= sorted.size(); ++i) {
    if (i == sorted.size() || !same(sorted[i], sorted[start])) {
      const auto t = static_cast<std::int64_t>(i - start);
      pairs += t * (t - 1) / 2;
      start = i;
    }
  }
  return pairs;
}

// The pairs of equal standards, by the sign of y_j − y_i in the order of the
// observations (i < j): rising ones are +∞, falling ones −∞, the rest are
// identical points.
struct InfiniteSlopes {
  std::int64_t positive = 0, negative = 0;
};

InfiniteSlopes CountInfiniteSlopes(const std::vector<Ext>& x, const std::vector<Ext>& y) {
  std::vector<std::uint32_t> order(x.size());
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t i, std::uint32_t j) { return x[i] < x[j]; });
  InfiniteSlopes result;
  std::vector<Ext> group;
  for (std::size_t start = 0, i = 1; i <= order.size(); ++i) {
    if (i < order.size() && x[order[i]] == x[order[start]]) continue;
    group.clear();
    for (std::size_t k = start; k < i; ++k) group.push_back(y[order[k]]);
    const auto g = static_cast<std::int64_t>(group.size());
    const std::int64_t falling = CountInversions(group, std::less<Ext>());
    const std::int64_t equal = TiedPairs(group, std::equal_to<Ext>());
    result.negative += falling;
    result.positive += g * (g - 1) / 2 - falling - equal;
    start = i;
  }
  return result;
}

// The slopes of exactly −1 and those below −1, from the exact sums x + y
// (a rounded sum and its error, by Knuth's TwoSum, compared in that order):
// y_j − y_i < −(x_j − x_i) ⇔ x_j + y_j < x_i + y_i.
struct MinusOneSlopes {
  std::int64_t below = 0, equal = 0;
};

MinusOneSlopes CountMinusOneSlopes(const std::vector<Ext>& x, const std::vector<Ext>& y) {
  struct Point {
    Ext x, sum, error;
  };
  std::vector<Point> points(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) {
    const Ext s = x[i] + y[i], v = s - x[i];
    points[i] = {x[i], s, (x[i] - (s - v)) + (y[i] - v)};
  }
  const auto sumLess = [](const Point& a, const Point& b) {
    return a.sum < b.sum || (a.sum == b.sum && a.error < b.error);
  };
  const auto sameSum = [](const Point& a, const Point& b) { return a.sum == b.sum && a.error == b.error; };
  std::sort(points.begin(), points.end(),
            [&](const Point& a, const Point& b) { return a.x < b.x || (a.x == b.x && sumLess(a, b)); });
  MinusOneSlopes result;
  const std::int64_t identical =
      TiedPairs(points, [&](const Point& a, const Point& b) { return a.x == b.x && sameSum(a, b); });
  result.below = CountInversions(points, sumLess);
  result.equal = TiedPairs(points, sameSum) - identical;
  return result;
}

Ext Median(std::vector<Ext>& values) {
  const std::size_t n = values.size(), half = n / 2;
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(half), values.end());
  const Ext upper = values[half];
  if (n % 2 == 1) return upper;
  const Ext lower = *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(half));
  return lower / 2 + upper / 2;
}

Ext MedianIntercept(const std::vector<Ext>& x, const std::vector<Ext>& y, Ext slope) {
  std::vector<Ext> intercepts(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) intercepts[i] = y[i] - slope * x[i];
  return Median(intercepts);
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

template <typename T>
PassingBablokResult<T> PassingBablok(std::span<const T> standard, std::span<const T> tested, T alpha,
                                     SlopeSelectionTuning tuning) {
  ERRSCOPE_EXPECTS(standard.size() == tested.size());
  ERRSCOPE_EXPECTS(alpha > 0 && alpha < 1);
  PassingBablokResult<T> result;
  const std::size_t n = standard.size();
  std::vector<Ext> x(n), y(n);
  for (std::size_t i = 0; i < n; ++i) x[i] = standard[i], y[i] = tested[i];

  PairwiseSlopes slopes(x, y, tuning);
  const InfiniteSlopes infinite = CountInfiniteSlopes(x, y);
  const MinusOneSlopes minusOne = CountMinusOneSlopes(x, y);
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
  const auto infiniteValue = [&](std::int64_t k) { return k <= infinite.negative ? -Infinity : Infinity; };
  const auto valid = [&](std::int64_t k) { return k >= 1 && k <= count; };

  std::vector<std::int64_t> wanted;  // the order statistics needed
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

  if (medianValid)
    for (int i = 0; i < medianCount; ++i)
      if (isFinite(medianRanks[i])) wanted.push_back(finiteRank(medianRanks[i]));
  if (limitsValid)
    for (const std::int64_t k : limitRanks)
      if (isFinite(k)) wanted.push_back(finiteRank(k));
  const std::vector<Ext> found = slopes.select(wanted);
  std::size_t next = 0;
  const auto value = [&](std::int64_t k) { return isFinite(k) ? found[next++] : infiniteValue(k); };

  if (!medianValid) return result;
  Ext slope = value(medianRanks[0]);
  if (!odd) slope = slope / 2 + value(medianRanks[1]) / 2;
  Ext lowerSlope = 0, upperSlope = 0;
  if (limitsValid) lowerSlope = value(limitRanks[0]), upperSlope = value(limitRanks[1]);
  if (!std::isfinite(slope)) return result;

  result.defined = true;
  result.slope = StoreAs<T>(slope);
  const Ext intercept = MedianIntercept(x, y, result.slope);
  result.intercept = StoreAs<T>(intercept);
  if (limitsValid && std::isfinite(lowerSlope) && std::isfinite(upperSlope)) {
    result.intervalsDefined = true;
    result.slopeInterval = {StoreAs<T>(lowerSlope), StoreAs<T>(upperSlope)};
    result.interceptInterval = {StoreAs<T>(MedianIntercept(x, y, result.slopeInterval.upper)),
                                StoreAs<T>(MedianIntercept(x, y, result.slopeInterval.lower))};
  }

  // The cusum of the residuals' scores along the line.  A point lies on the
  // line when its own intercept y − b·x is the median one, so the residuals
  // are those intercepts less the median (before it is rounded to T).
  const Ext a = intercept, b = result.slope;
  std::vector<Ext> residual(n);
  std::int64_t above = 0, below = 0;
  for (std::size_t i = 0; i < n; ++i) {
    residual[i] = (y[i] - b * x[i]) - a;
    above += residual[i] > 0;
    below += residual[i] < 0;
  }
  std::vector<std::uint32_t> order(n);
  std::iota(order.begin(), order.end(), 0u);
  std::vector<Ext> position(n);
  for (std::size_t i = 0; i < n; ++i) position[i] = x[i] + b * (y[i] - a);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::uint32_t i, std::uint32_t j) { return position[i] < position[j]; });
  Ext maximum = 0;
  if (above > 0 && below > 0) {
    const Ext up = std::sqrt(static_cast<Ext>(below) / static_cast<Ext>(above));
    const Ext down = std::sqrt(static_cast<Ext>(above) / static_cast<Ext>(below));
    Ext cusum = 0;
    for (const std::uint32_t i : order) {
      if (residual[i] > 0) cusum += up;
      if (residual[i] < 0) cusum -= down;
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
  return result;
}

template PassingBablokResult<float> PassingBablok<float>(std::span<const float>, std::span<const float>, float,
                                                         SlopeSelectionTuning);
template PassingBablokResult<double> PassingBablok<double>(std::span<const double>, std::span<const double>, double,
                                                           SlopeSelectionTuning);

}  // namespace errscope
