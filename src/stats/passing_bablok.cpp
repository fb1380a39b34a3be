#include "stats/passing_bablok.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <boost/math/constants/constants.hpp>
#include <boost/math/distributions/normal.hpp>

#include "core/arith.h"
#include "core/contract.h"
#include "core/uninitialised_allocator.h"
#include "stats/paired_points.h"
#include "stats/parallel_sort.h"
#include "stats/scaled_intercept.h"

namespace errscope {
namespace {

// The pairs of equal standards, sorted by (x, y): each with different y is
// a slope of +∞.
std::int64_t VerticalPairs(std::span<const SlopePoint> sorted) {
  std::int64_t pairs = 0;
  for (std::size_t start = 0, i = 1; i <= sorted.size(); ++i) {
    if (i < sorted.size() && sorted[i].x == sorted[start].x) continue;
    std::int64_t identical = 0, run = 1;
    for (std::size_t k = start + 1; k < i; ++k) {
      const bool same = sorted[k].y == sorted[k - 1].y;
      identical += same ? run : 0;  // one pair with each identical point before it
      run = same ? run + 1 : 1;
    }
    const auto g = static_cast<std::int64_t>(i - start);
    pairs += g * (g - 1) / 2 - identical;
    start = i;
  }
  return pairs;
}

// The parts of the O(n) passes over the points on the threads.
constexpr std::size_t PartSize = std::size_t{1} << 16;

std::size_t Parts(std::size_t n) { return (n + PartSize - 1) / PartSize; }

// The largest of f(point) over the points (a maximum is exact in any order).
template <typename F>
Ext LargestOver(std::span<const SlopePoint> points, F f, const ParallelFor& parallel) {
  std::vector<Ext> largest(Parts(points.size()), 0);
  ForEachPart(parallel, points.size(), PartSize, [&](std::size_t begin, std::size_t end) {
    Ext m = 0;
    for (std::size_t i = begin; i < end; ++i) m = std::max(m, f(points[i]));
    largest[begin / PartSize] = m;
  });
  return largest.empty() ? 0 : *std::max_element(largest.begin(), largest.end());
}

// A bound on the distance of an intercept estimate y − b·x (b the slope's
// estimate, in extended precision) from its exact value; of every one, the
// largest.
Ext InterceptError(const SlopePoint& p, const SlopeValue& b) {
  return std::fabs(Ext{p.x}) * b.error() + (std::fabs(b.estimate() * p.x) + std::fabs(p.y)) * 0x1p-62L;
}

Ext InterceptRadius(std::span<const SlopePoint> points, const SlopeValue& b, const ParallelFor& parallel) {
  return LargestOver(points, [&](const SlopePoint& p) { return InterceptError(p, b); }, parallel);
}

// The k-th (from 0) of `items` in the exact order `compare` (−1, 0, +1),
// by quickselect with a three-way partition: one exact comparison per item
// and round, and a single round when most items tie.  On return every
// item before place k is at most the k-th, and `previous`, when asked for,
// is the (k − 1)-th.
template <typename Compare>
SlopePoint SelectExactly(std::vector<SlopePoint>& items, std::size_t k, Compare compare, SlopePoint* previous) {
  std::size_t begin = 0, end = items.size();
  for (;;) {
    const SlopePoint pivot = items[begin + (end - begin) / 2];
    std::size_t lt = begin, i = begin, gt = end;  // [begin, lt) below, [lt, i) equal, [gt, end) above
    while (i < gt) {
      const int c = compare(items[i], pivot);
      if (c < 0)
        std::swap(items[lt++], items[i++]);
      else if (c > 0)
        std::swap(items[i], items[--gt]);
      else
        ++i;
    }
    if (k < lt) {
      end = lt;
    } else if (k >= gt) {
      begin = gt;
    } else {
      if (previous) {
        if (k > lt) {
          *previous = pivot;
        } else {
          ERRSCOPE_EXPECTS(k > 0);
          const auto before = items.begin() + static_cast<std::ptrdiff_t>(k);
          *previous = *std::max_element(items.begin(), before, [&](const SlopePoint& a, const SlopePoint& b) {
            return compare(a, b) < 0;
          });
        }
      }
      return pivot;
    }
  }
}

// The median intercept at an exact slope: the point of the middle
// intercept, or the points of the middle two.
struct MedianPoints {
  SlopePoint point{}, previous{};
  bool mean = false;
  Ext radius = 0;  // the intercepts' radius (InterceptRadius) at the slope
};

// The estimates lie within the radius R of their exact values: points
// whose estimates lie more than 2R below the lowest estimate wanted are
// below every intercept wanted, those more than 2R above the highest are
// above, and the few between are ordered exactly.  The limits are set 3R
// out: forming them rounds by about R/4 at most (R is at least two units
// in the last place of every estimate).
MedianPoints MedianAmong(std::vector<SlopePoint>& middle, std::size_t below, std::size_t k, bool mean,
                         const SlopeValue& b, Ext radius) {
  ERRSCOPE_EXPECTS(k >= below + (mean ? 1 : 0) && k - below < middle.size());
  MedianPoints m;
  m.mean = mean;
  m.radius = radius;
  m.point = SelectExactly(
      middle, k - below, [&](const SlopePoint& p, const SlopePoint& q) { return CompareIntercepts(p, q, b); },
      mean ? &m.previous : nullptr);
  if (mean && CompareIntercepts(m.previous, m.point, b) == 0) m.mean = false;  // the middle two are one value
  return m;
}

// Each part's points below `low` and between `low` and `high` (the
// estimates), joined in part order.
struct Gathered {
  std::size_t below = 0;
  std::vector<SlopePoint> middle;
  Ext radius = 0;  // the intercepts' radius (InterceptRadius), found on the way
};

Gathered Gather(std::span<const SlopePoint> points, const SlopeValue& b, Ext low, Ext high,
                const ParallelFor& parallel) {
  const std::size_t n = points.size();
  const Ext slope = b.estimate();
  std::vector<std::size_t> belowOf(Parts(n), 0);
  std::vector<Ext> radiusOf(Parts(n), 0);
  std::vector<std::vector<SlopePoint>> middleOf(Parts(n));
  ForEachPart(parallel, n, PartSize, [&](std::size_t begin, std::size_t end) {
    std::size_t below = 0;  // written once: the parts' counts share cache lines
    Ext radius = 0;
    std::vector<SlopePoint>& middle = middleOf[begin / PartSize];
    for (std::size_t i = begin; i < end; ++i) {
      const Ext e = EstimateIntercept(points[i], slope);
      radius = std::max(radius, InterceptError(points[i], b));
      if (e < low)
        ++below;
      else if (!(e > high))
        middle.push_back(points[i]);
    }
    belowOf[begin / PartSize] = below;
    radiusOf[begin / PartSize] = radius;
  });
  Gathered g;
  for (std::size_t part = 0; part < belowOf.size(); ++part) {
    g.below += belowOf[part];
    g.radius = std::max(g.radius, radiusOf[part]);
    g.middle.insert(g.middle.end(), middleOf[part].begin(), middleOf[part].end());
  }
  return g;
}

// The estimates' k-th (and, for a mean, the one before), from all of them.
MedianPoints MedianInterceptOfAll(std::span<const SlopePoint> points, const SlopeValue& b, Ext radius,
                                  const ParallelFor& parallel) {
  const std::size_t n = points.size(), k = n / 2;
  const bool mean = n % 2 == 0;
  const Ext slope = b.estimate();
  std::vector<Ext, UninitialisedAllocator<Ext>> estimates(n);
  ForEachPart(parallel, n, PartSize, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) estimates[i] = EstimateIntercept(points[i], slope);
  });
  const auto kth = estimates.begin() + static_cast<std::ptrdiff_t>(k);
  std::nth_element(estimates.begin(), kth, estimates.end());
  const Ext lowest = mean ? *std::max_element(estimates.begin(), kth) : *kth;
  const Ext low = lowest - 3 * radius, high = *kth + 3 * radius;
  estimates = {};
  Gathered g = Gather(points, b, low, high, parallel);
  return MedianAmong(g.middle, g.below, k, mean, b, radius);
}

// The median intercept.  Of many points, a subsample of 16,384 spread over
// them (every (n/16,384)-th) gives two estimates five standard deviations
// of its order statistics either side of the middle; one pass counts the
// points below the lower and gathers those between, the middle estimates
// are found among the gathered, and when the points within 3R of them all
// lie between the two, those are what the exact selection needs.
// Otherwise (the subsample missed) every estimate is looked at.
MedianPoints MedianInterceptPoints(std::span<const SlopePoint> points, const SlopeValue& b,
                                   const ParallelFor& parallel) {
  const std::size_t n = points.size(), k = n / 2;
  const bool mean = n % 2 == 0;
  const Ext slope = b.estimate();
  constexpr std::size_t Subsample = 16384;
  if (n < 16 * Subsample) return MedianInterceptOfAll(points, b, InterceptRadius(points, b, parallel), parallel);
  const std::size_t step = n / Subsample;
  std::vector<Ext> sub(Subsample);
  for (std::size_t i = 0; i < Subsample; ++i) sub[i] = EstimateIntercept(points[i * step], slope);
  std::sort(sub.begin(), sub.end());
  const double spread = 5 * std::sqrt(Subsample / 4.0) + 2;
  const auto first = static_cast<std::size_t>(Subsample / 2.0 - spread);
  const auto last = static_cast<std::size_t>(Subsample / 2.0 + spread);
  const Ext a = sub[first], z = sub[last];
  Gathered g = Gather(points, b, a, z, parallel);
  const Ext radius = g.radius;
  const auto missed = [&] { return MedianInterceptOfAll(points, b, radius, parallel); };
  if (k < g.below + (mean ? 1 : 0) || k - g.below >= g.middle.size()) return missed();
  // The middle estimates, among the gathered.
  std::vector<Ext> gathered(g.middle.size());
  for (std::size_t i = 0; i < gathered.size(); ++i) gathered[i] = EstimateIntercept(g.middle[i], slope);
  const auto kth = gathered.begin() + static_cast<std::ptrdiff_t>(k - g.below);
  std::nth_element(gathered.begin(), kth, gathered.end());
  const Ext lowest = mean ? *std::max_element(gathered.begin(), kth) : *kth;
  const Ext low = lowest - 3 * radius, high = *kth + 3 * radius;
  if (!(low > a && high < z)) return missed();
  std::vector<SlopePoint> middle;
  std::size_t below = g.below;
  for (const SlopePoint& p : g.middle) {
    const Ext e = EstimateIntercept(p, slope);
    if (e < low)
      ++below;
    else if (!(e > high))
      middle.push_back(p);
  }
  return MedianAmong(middle, below, k, mean, b, radius);
}

template <typename T>
T RoundMedianIntercept(const MedianPoints& m, const SlopeValue& b, PointScale scale) {
  if (scale.scaled())
    return m.mean ? RoundScaledMeanOfIntercepts<T>(m.previous, m.point, b, scale.decimals)
                  : RoundScaledIntercept<T>(m.point, b, scale.decimals);
  return m.mean ? RoundMeanOfIntercepts<T>(m.previous, m.point, b) : RoundIntercept<T>(m.point, b);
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

// The side of each point against the line of slope b through the median
// intercept, exactly: +1 above, −1 below, 0 on it.
std::vector<signed char> Sides(std::span<const SlopePoint> points, const SlopeValue& b, const MedianPoints& m,
                               const ParallelFor& parallel) {
  const Ext slope = b.estimate(), radius = m.radius;
  const Ext a = m.mean ? EstimateIntercept(m.previous, slope) / 2 + EstimateIntercept(m.point, slope) / 2
                       : EstimateIntercept(m.point, slope);
  std::vector<signed char> side(points.size());
  ForEachPart(parallel, points.size(), PartSize, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      const Ext residual = EstimateIntercept(points[i], slope) - a;
      const Ext bound = 3 * radius + std::fabs(residual) * 0x1p-62L;
      int sign = residual > bound ? 1 : residual < -bound ? -1 : 0;
      if (sign == 0)
        sign = m.mean ? CompareToMeanIntercept(points[i], m.previous, m.point, b)
                      : CompareIntercepts(points[i], m.point, b);
      side[i] = static_cast<signed char>(sign);
    }
  });
  return side;
}

// The points' places along the line of slope b, in the exact order of x + b·y:
// each position estimated in extended precision (within `radius` of its
// exact value) and rounded to double (12 bytes with the point's index, for
// the sort), the exact comparison where two lie too close for the
// estimates to tell.
struct __attribute__((packed, aligned(4))) Position {
  double high;  // beyond double's range ±∞
  std::uint32_t index;
};
static_assert(sizeof(Position) == 12);

template <typename T>
void CusumTest(std::span<const SlopePoint> points, const SlopeValue& b, const MedianPoints& m, T alpha,
               PassingBablokResult<T>& result, const ParallelFor& parallel) {
  const std::vector<signed char> side = Sides(points, b, m, parallel);
  std::int64_t above = 0, below = 0;
  for (const signed char s : side) above += s > 0, below += s < 0;
  std::int64_t extreme = 0;
  if (above > 0 && below > 0) {
    const Ext slope = b.estimate();
    const auto positionOf = [&](std::size_t i) {
      return Position{static_cast<double>(EstimatePosition(points[i], slope)), static_cast<std::uint32_t>(i)};
    };
    // The bucket sort's key: the rounded part on a linear scale (the bits
    // of doubles would crowd the many values of a few binades into a few
    // buckets), nondecreasing in it, as the bucket sort asks.  The scale
    // spans the finite ones; of many points, only the middle 99.8 % of a
    // subsample (every (n/4,096)-th point), the rest sharing the end
    // buckets: a few far points would otherwise crowd the others into a
    // few buckets.
    struct Range {
      double least = HUGE_VAL, greatest = -HUGE_VAL;
    } range;
    std::vector<double> sub;
    if (points.size() >= 16 * 4096)
      for (std::size_t i = 0, step = points.size() / 4096; i < points.size(); i += step)
        if (const double high = positionOf(i).high; std::isfinite(high)) sub.push_back(high);
    std::sort(sub.begin(), sub.end());
    if (sub.size() > 1000 && sub[sub.size() / 1000] < sub[sub.size() - 1 - sub.size() / 1000]) {
      range = {sub[sub.size() / 1000], sub[sub.size() - 1 - sub.size() / 1000]};
    } else {
      std::vector<Range> ranges(Parts(points.size()));
      ForEachPart(parallel, points.size(), PartSize, [&](std::size_t begin, std::size_t end) {
        Range r;
        for (std::size_t i = begin; i < end; ++i) {
          const double high = positionOf(i).high;
          if (std::isfinite(high)) r.least = std::min(r.least, high), r.greatest = std::max(r.greatest, high);
        }
        ranges[begin / PartSize] = r;
      });
      for (const Range& r : ranges) {
        range.least = std::min(range.least, r.least);
        range.greatest = std::max(range.greatest, r.greatest);
      }
    }
    // Halved where the span would overflow (halving, like the rest, keeps
    // the order); an infinite scale, of a span too narrow, puts all at the top.
    const double half = std::isfinite(range.greatest - range.least) ? 1 : 0.5;
    const double scale = range.greatest > range.least ? 0x1p62 / (range.greatest * half - range.least * half) : 0;
    const auto keyOf = [&](const Position& p) -> std::uint64_t {
      if (!(p.high > range.least)) return 0;  // −∞ too
      if (!(p.high < range.greatest)) return std::uint64_t{1} << 62;
      return static_cast<std::uint64_t>(std::min((p.high * half - range.least * half) * scale, 0x1p62));
    };
    // Every extended estimate within `radius` of its exact position, and
    // every one rounded to double within `rounded` (half a unit in the last
    // place of the largest, 2^-53 of it, more; among the subnormals, half
    // the least subnormal).
    const Ext radius = LargestOver(
        points,
        [&](const SlopePoint& p) {
          return std::fabs(Ext{p.y}) * b.error() + (std::fabs(Ext{p.x}) + std::fabs(slope * p.y)) * 0x1p-62L;
        },
        parallel);
    const Ext largest =
        LargestOver(points, [&](const SlopePoint& p) { return std::fabs(Ext{p.x}) + std::fabs(slope * p.y); }, parallel);
    const Ext rounded = radius + largest * 0x1p-52L + 0x1p-1074L;
    // Positions in the order of their rounded estimates lie in their exact
    // order when those differ by more than twice the bound on every one's
    // error: so do neighbours, and so (the bound being the same for all)
    // any two on either side of neighbours that are not close.  Beyond
    // double's range every pair is close.
    const auto close = [&](const Position& p, const Position& q) {
      if (!std::isfinite(p.high) || !std::isfinite(q.high)) return true;
      const Ext d = Ext{q.high} - p.high;
      return !(d > 2 * rounded + d * 0x1p-62L);
    };
    // The exact order of two positions: the extended estimates where they
    // tell, else exact arithmetic.
    const auto compare = [&](const Position& p, const Position& q) {
      const SlopePoint &u = points[p.index], &v = points[q.index];
      const Ext d = EstimatePosition(u, slope) - EstimatePosition(v, slope);
      if (std::isfinite(p.high) && std::isfinite(q.high)) {
        const Ext bound = 2 * radius + std::fabs(d) * 0x1p-62L;
        if (d > bound) return 1;
        if (d < -bound) return -1;
      }
      return ComparePositions(u, v, b);
    };
    // By estimate first (a bucket sort, each estimate formed as the sort
    // reads it), then each run of estimates close to their neighbours
    // sorted exactly: runs further apart are in their exact order already.
    std::vector<Position, UninitialisedAllocator<Position>> order(points.size());
    BucketSortInto(
        points.size(), positionOf, std::span<Position>(order), keyOf,
        [](const Position& p, const Position& q) { return p.high < q.high || (p.high == q.high && p.index < q.index); },
        parallel);
    for (std::size_t start = 0, i = 1; i <= order.size(); ++i) {
      if (i < order.size() && close(order[i - 1], order[i])) continue;
      if (i - start > 1)
        std::sort(order.begin() + static_cast<std::ptrdiff_t>(start), order.begin() + static_cast<std::ptrdiff_t>(i),
                  [&](const Position& p, const Position& q) { return compare(p, q) < 0; });
      start = i;
    }
    // Scores of +√(L/l) and −√(l/L): after A above and B below the cusum
    // is (A·L − B·l)/√(l·L), its numerator an exact whole number.
    std::int64_t a = 0, c = 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
      const signed char s = side[order[i].index];
      a += s > 0;
      c += s < 0;
      if (i + 1 < order.size() && close(order[i], order[i + 1]) && compare(order[i], order[i + 1]) == 0)
        continue;  // the same step
      const std::int64_t numerator = a * below - c * above;
      extreme = std::max(extreme, numerator < 0 ? -numerator : numerator);
    }
  }
  const Ext scale = above > 0 && below > 0 ? std::sqrt(static_cast<Ext>(above) * static_cast<Ext>(below)) : 1;
  const Ext maximum = static_cast<Ext>(extreme) / scale;
  const Ext statistic = maximum / std::sqrt(static_cast<Ext>(below) + 1);
  const Ext critical = KolmogorovQuantile(alpha);
  result.above = above;
  result.below = below;
  result.cusumExtreme = extreme;
  result.cusumMaximum = StoreAs<T>(maximum);
  result.cusumStatistic = StoreAs<T>(statistic);
  result.cusumCritical = StoreAs<T>(critical);
  result.cusumPValue = StoreAs<T>(KolmogorovSurvival(statistic));
  result.linear = !(statistic > critical);
}

}  // namespace

template <typename T>
T RoundBiasAt(const ExactLine& line, double level) {
  if (line.decimals >= 0)
    return line.mean ? RoundScaledMeanBiasAt<T>(line.previous, line.point, line.slope, line.decimals, level)
                     : RoundScaledBiasAt<T>(line.point, line.slope, line.decimals, level);
  return line.mean ? RoundMeanBiasAt<T>(line.previous, line.point, line.slope, level)
                   : RoundBiasAt<T>(line.point, line.slope, level);
}

template <typename T>
PassingBablokResult<T> PassingBablok(std::span<const SlopePoint> sortedPairs, T alpha, SlopeSelectionTuning tuning,
                                     const ParallelFor& parallel, PassingBablokScope scope, PointScale scale) {
  ERRSCOPE_EXPECTS(alpha > 0 && alpha < 1);
  PassingBablokResult<T> result;
  const std::span<const SlopePoint> points = sortedPairs;
  const std::size_t n = points.size();
  PairwiseSlopes slopes(points, tuning, parallel);
  const std::int64_t vertical = VerticalPairs(points);
  const PairwiseSlopes::MinusOneCounts minusOne = slopes.countMinusOne();
  const std::int64_t finite = slopes.finiteCount();
  const std::int64_t count = finite - minusOne.equal + vertical;
  const std::int64_t shift = minusOne.below;
  result.slopeCount = count;
  result.belowMinusOne = shift;
  result.minusOneCount = minusOne.equal;

  // S_(k) of the N slopes kept, through the ranks among the finite ones.
  const auto finiteRank = [&](std::int64_t k) { return k <= minusOne.below ? k : k + minusOne.equal; };
  const auto isFinite = [&](std::int64_t k) { return k >= 1 && k <= finite - minusOne.equal; };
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
  const bool all = scope == PassingBablokScope::All;
  limitsFinite = limitsFinite && all;
  std::vector<std::int64_t> wanted;
  for (int i = 0; i < medianCount; ++i) wanted.push_back(finiteRank(medianRanks[i]));
  if (limitsFinite)
    for (const std::int64_t k : limitRanks) wanted.push_back(finiteRank(k));
  const std::vector<Slope> found = slopes.select(wanted);

  result.defined = true;
  const SlopeValue slope = odd ? SlopeValue(found[0]) : SlopeValue(found[0], found[1]);
  result.slope = RoundSlope<T>(slope);
  const MedianPoints intercept = MedianInterceptPoints(points, slope, parallel);
  result.intercept = RoundMedianIntercept<T>(intercept, slope, scale);
  result.line = ExactLine{slope, intercept.point, intercept.previous, intercept.mean, scale.decimals};
  if (!all) return result;
  if (limitsFinite) {
    result.intervalsDefined = true;
    const SlopeValue lower(found[medianCount]), upper(found[medianCount + 1]);
    result.slopeInterval = {RoundSlope<T>(lower), RoundSlope<T>(upper)};
    // A limit equal to the slope (data on one line) shares its intercept.
    const auto interceptAt = [&](const SlopeValue& limit) {
      if (!slope.isMean() && CompareSlopes(limit.first(), slope.first()) == 0) return result.intercept;
      return RoundMedianIntercept<T>(MedianInterceptPoints(points, limit, parallel), limit, scale);
    };
    result.interceptInterval = {interceptAt(upper), interceptAt(lower)};
  }
  CusumTest<T>(points, slope, intercept, alpha, result, parallel);
  return result;
}

template <typename T>
PassingBablokResult<T> PassingBablok(std::span<const T> standard, std::span<const T> tested, T alpha,
                                     SlopeSelectionTuning tuning) {
  const PairedPoints points = SortedPairs(standard, tested);
  return PassingBablok<T>(std::span<const SlopePoint>(points), alpha, tuning);
}

template PassingBablokResult<float> PassingBablok<float>(std::span<const SlopePoint>, float, SlopeSelectionTuning,
                                                         const ParallelFor&, PassingBablokScope, PointScale);
template PassingBablokResult<double> PassingBablok<double>(std::span<const SlopePoint>, double, SlopeSelectionTuning,
                                                           const ParallelFor&, PassingBablokScope, PointScale);
template float RoundBiasAt<float>(const ExactLine&, double);
template double RoundBiasAt<double>(const ExactLine&, double);
template PassingBablokResult<float> PassingBablok<float>(std::span<const float>, std::span<const float>, float,
                                                         SlopeSelectionTuning);
template PassingBablokResult<double> PassingBablok<double>(std::span<const double>, std::span<const double>, double,
                                                           SlopeSelectionTuning);

}  // namespace errscope
