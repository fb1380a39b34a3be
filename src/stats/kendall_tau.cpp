/*
 * Computes τ-b and its two-sided test by counting pairs instead of comparing them one by one. An
 * index sort by (a, b) makes ties in a, and ties in both series, into runs that one scan counts; b
 * read in that order then yields the discordant pairs as inversions and, once sorted, its own
 * ties. These counts give S, and the group sums in TieSums correct its variance. Pair counts stay
 * in 64-bit integers; Ext takes over for the variance and the quotients.
 */
#include "stats/kendall_tau.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numeric>
#include <vector>

#include <boost/math/distributions/normal.hpp>

#include "core/arith.h"
#include "core/contract.h"
#include "stats/inversion_count.h"

namespace errscope {
namespace {

// Sums over the groups of tied values, t the size of a group:
// Σ t(t−1)/2 (the tied pairs), Σ t(t−1)(2t+5), Σ t(t−1)(t−2).
struct TieSums {
  std::int64_t pairs = 0;
  Ext v = 0, w = 0;
  // A group of one adds nothing, since t − 1 is 0, so callers pass untied values too; t = 3 adds 3
  // pairs, 66 to v and 6 to w.
  void addGroup(std::int64_t t) {
    const Ext e = static_cast<Ext>(t);
    pairs += t * (t - 1) / 2;
    v += e * (e - 1) * (2 * e + 5);
    w += e * (e - 1) * (e - 2);
  }
};

// Sums of the groups of equal values in a sorted sequence.
template <typename T>
TieSums SortedTies(const std::vector<T>& sorted) {
  TieSums sums;
  std::size_t start = 0;
  for (std::size_t i = 1; i <= sorted.size(); ++i) {
    // The end test comes first, so sorted[i] is never read past the end, and the last group is
    // still closed.
    if (i == sorted.size() || sorted[i] != sorted[start]) {
      sums.addGroup(static_cast<std::int64_t>(i - start));
      start = i;
    }
  }
  return sums;
}

}  // namespace

template <typename T>
KendallTauResult<T> KendallTau(std::span<const T> a, std::span<const T> b, T alpha) {
  ERRSCOPE_EXPECTS(a.size() == b.size());
  ERRSCOPE_EXPECTS(alpha > 0 && alpha < 1);
  KendallTauResult<T> result;
  const std::size_t n = a.size();
  // With two pairs the factor e − 2 in the variance below would be a zero divisor.
  if (n < 3) return result;

  // Knight: order by (a, b); the ties in a and the joint ties are runs.
  std::vector<std::uint32_t> order(n);
  std::iota(order.begin(), order.end(), 0u);
  // Ordering ties in a by b keeps those pairs from counting as inversions: they are neither
  // concordant nor discordant.
  std::sort(order.begin(), order.end(), [&](std::uint32_t i, std::uint32_t j) {
    return a[i] < a[j] || (a[i] == a[j] && b[i] < b[j]);
  });
  TieSums tiesA;
  std::int64_t jointTies = 0;
  for (std::size_t start = 0, jointStart = 0, i = 1; i <= n; ++i) {
    const bool endA = i == n || a[order[i]] != a[order[start]];
    // A change in a ends the joint run even when b stays equal.
    if (endA || b[order[i]] != b[order[jointStart]]) {
      const auto t = static_cast<std::int64_t>(i - jointStart);
      jointTies += t * (t - 1) / 2;
      jointStart = i;
    }
    if (endA) {
      tiesA.addGroup(static_cast<std::int64_t>(i - start));
      start = i;
    }
  }
  // The discordant pairs are the exchanges that sort b in that order.
  std::vector<T> sortedB(n);
  for (std::size_t i = 0; i < n; ++i) sortedB[i] = b[order[i]];
  // This must precede SortedTies, which needs equal values of b side by side.
  const std::int64_t swaps = CountInversions(sortedB, std::less<T>());
  const TieSums tiesB = SortedTies(sortedB);

  const auto count = static_cast<std::int64_t>(n);
  const std::int64_t n0 = count * (count - 1) / 2;
  if (tiesA.pairs == n0 || tiesB.pairs == n0) return result;
  // Pairs tied in both series were subtracted twice, hence + jointTies. For a = 1, 1, 2, 3 and b =
  // 2, 2, 1, 3: 6 − 1 − 1 + 1 − 2·2 = 1.
  const std::int64_t s = n0 - tiesA.pairs - tiesB.pairs + jointTies - 2 * swaps;

  const Ext e = static_cast<Ext>(count);
  const Ext varS = (e * (e - 1) * (2 * e + 5) - tiesA.v - tiesB.v) / 18 +
                   4 * static_cast<Ext>(tiesA.pairs) * static_cast<Ext>(tiesB.pairs) / (2 * e * (e - 1)) +
                   tiesA.w * tiesB.w / (9 * e * (e - 1) * (e - 2));
  const Ext z = static_cast<Ext>(s) / std::sqrt(varS);
  const Ext p = 2 * boost::math::cdf(boost::math::complement(boost::math::normal_distribution<Ext>(), std::fabs(z)));

  result.defined = true;
  result.tau = StoreAs<T>(static_cast<Ext>(s) /
                          std::sqrt(static_cast<Ext>(n0 - tiesA.pairs) * static_cast<Ext>(n0 - tiesB.pairs)));
  result.z = StoreAs<T>(z);
  result.pValue = StoreAs<T>(p);
  result.significant = p < alpha;
  return result;
}

template KendallTauResult<float> KendallTau<float>(std::span<const float>, std::span<const float>, float);
template KendallTauResult<double> KendallTau<double>(std::span<const double>, std::span<const double>, double);

}  // namespace errscope
