#include "stats/nonparametric_limits.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <boost/math/distributions/binomial.hpp>

#include "core/arith.h"
#include "core/contract.h"
#include "stats/parallel_sort.h"

namespace errscope {

namespace {

using Binomial = boost::math::binomial_distribution<Ext>;

// P(B ≤ k) for k from −1 (0) to n (1).
Ext AtMost(const Binomial& b, long long k) {
  if (k < 0) return 0;
  if (static_cast<Ext>(k) >= b.trials()) return 1;
  return boost::math::cdf(b, static_cast<Ext>(k));
}

// P(B ≥ k) from the upper tail, accurate where it is small.
Ext AtLeast(const Binomial& b, long long k) {
  if (k <= 0) return 1;
  if (static_cast<Ext>(k) > b.trials()) return 0;
  return boost::math::cdf(boost::math::complement(b, static_cast<Ext>(k - 1)));
}

// The largest r in [1, n] with P(B ≤ r − 1) ≤ tail, or 0 when even r = 1
// holds more (a bisection: the probability grows with r).
std::size_t LowerRank(const Binomial& b, std::size_t n, Ext tail) {
  if (AtMost(b, 0) > tail) return 0;
  std::size_t lo = 1, hi = n;  // AtMost(lo − 1) ≤ tail
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo + 1) / 2;
    if (AtMost(b, static_cast<long long>(mid) - 1) <= tail)
      lo = mid;
    else
      hi = mid - 1;
  }
  return lo;
}

// The smallest s in [1, n] with P(B ≥ s) ≤ tail, or 0 when even s = n
// leaves more.
std::size_t UpperRank(const Binomial& b, std::size_t n, Ext tail) {
  if (AtLeast(b, static_cast<long long>(n)) > tail) return 0;
  std::size_t lo = 1, hi = n;  // AtLeast(hi) ≤ tail
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (AtLeast(b, static_cast<long long>(mid)) <= tail)
      hi = mid;
    else
      lo = mid + 1;
  }
  return lo;
}

template <typename T>
T Stored(Ext v, DifferenceScale scale) {
  return StoreAs<T>(scale == DifferenceScale::Ratio ? std::exp(v) : v);
}

// The quantile of probability p of the sorted values x, with its interval.
template <typename T>
SampleQuantile<T> QuantileOf(const std::vector<T>& x, Ext p, Ext tail, DifferenceScale scale) {
  const std::size_t n = x.size();
  SampleQuantile<T> q;
  const Ext h = static_cast<Ext>(n + 1) * p;
  if (h <= 1) {
    q.value = Stored<T>(x.front(), scale);
  } else if (h >= static_cast<Ext>(n)) {
    q.value = Stored<T>(x.back(), scale);
  } else {
    const auto j = static_cast<std::size_t>(std::floor(h));
    const Ext below = x[j - 1], above = x[j];
    q.value = Stored<T>(below + (h - static_cast<Ext>(j)) * (above - below), scale);
  }
  const Binomial b(static_cast<Ext>(n), p);
  q.lowerRank = LowerRank(b, n, tail);
  q.upperRank = UpperRank(b, n, tail);
  if (q.lowerRank == 0 || q.upperRank == 0) return q;
  q.intervalDefined = true;
  q.interval = {Stored<T>(x[q.lowerRank - 1], scale), Stored<T>(x[q.upperRank - 1], scale)};
  q.coverage = StoreAs<T>(AtMost(b, static_cast<long long>(q.upperRank) - 1) -
                          AtMost(b, static_cast<long long>(q.lowerRank) - 1));
  return q;
}

// The least n with (1 − tail)^n ≤ tail, from its logarithms and checked
// on the powers themselves.
std::size_t PairsToBound(Ext tail) {
  auto n = static_cast<std::size_t>(std::ceil(std::log(tail) / std::log1p(-tail)));
  const auto holds = [&](std::size_t k) { return std::pow(1 - tail, static_cast<Ext>(k)) <= tail; };
  while (!holds(n)) ++n;
  while (n > 1 && holds(n - 1)) --n;
  return n;
}

}  // namespace

template <typename T>
NonparametricLimitsResult<T> NonparametricLimits(std::span<const SlopePoint> pairs, T alpha, DifferenceScale scale,
                                                 DifferenceReference reference, const ParallelFor& parallel,
                                                 PointScale points) {
  ERRSCOPE_EXPECTS(alpha > 0 && alpha < 1);
  NonparametricLimitsResult<T> result;
  std::vector<T> d = ScaledDifferences<T>(pairs, scale, reference, points);
  result.pairs = d.size();
  result.leftOut = pairs.size() - d.size();
  const Ext tail = Ext{alpha} / 2;
  result.pairsToBound = PairsToBound(tail);
  if (d.size() < 2) return result;
  ParallelSort(std::span<T>(d), [](T a, T b) { return a < b; }, parallel);
  result.defined = true;
  result.lower = QuantileOf<T>(d, tail, tail, scale);
  result.upper = QuantileOf<T>(d, 1 - tail, tail, scale);
  return result;
}

template NonparametricLimitsResult<float> NonparametricLimits<float>(std::span<const SlopePoint>, float,
                                                                     DifferenceScale, DifferenceReference,
                                                                     const ParallelFor&, PointScale);
template NonparametricLimitsResult<double> NonparametricLimits<double>(std::span<const SlopePoint>, double,
                                                                       DifferenceScale, DifferenceReference,
                                                                       const ParallelFor&, PointScale);

}  // namespace errscope
