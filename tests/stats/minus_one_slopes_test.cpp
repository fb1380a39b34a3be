// The slopes of −1 and below, counted by rounded sums and settled exactly,
// against whole numbers: points 1 + k·ε of small whole k and j, whose sums
// 2 + (k + j)·ε round to double in pairs (their unit in the last place is
// 2ε), so that most sums tie when rounded and only their rounding errors
// order them; on enough points that the runs of ties cross the parts the
// settling is cut into, on one thread and on four.
#include "stats/minus_one_slopes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "core/thread_pool.h"
#include "stats/paired_points.h"

namespace errscope {
namespace {

struct WholePoint {
  std::int64_t k, j;
};

// Below: pairs i < j in the order of (k, j) with a smaller sum after; equal:
// pairs of equal sums that are not the same point.  Counted by sum levels.
MinusOneCounts WholeCounts(const std::vector<WholePoint>& sorted, std::int64_t levels) {
  MinusOneCounts c;
  std::vector<std::int64_t> seen(static_cast<std::size_t>(2 * levels), 0);
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    const std::int64_t sum = sorted[i].k + sorted[i].j;
    for (std::int64_t s = sum + 1; s < 2 * levels; ++s) c.below += seen[static_cast<std::size_t>(s)];
    c.equal += seen[static_cast<std::size_t>(sum)];
    ++seen[static_cast<std::size_t>(sum)];
  }
  for (std::size_t start = 0, i = 1; i <= sorted.size(); ++i) {
    if (i < sorted.size() && sorted[i].k == sorted[start].k && sorted[i].j == sorted[start].j) continue;
    const auto t = static_cast<std::int64_t>(i - start);
    c.equal -= t * (t - 1) / 2;
    start = i;
  }
  return c;
}

TEST(MinusOneSlopes, TiesOfRoundedSumsSettledExactly) {
  constexpr double Unit = std::numeric_limits<double>::epsilon();
  std::mt19937 random(11);
  // Runs of ties long (8 and 300 levels) and short (2,000 levels).
  for (const std::size_t n : {std::size_t{2}, std::size_t{500}, std::size_t{5000}, std::size_t{150000}}) {
    SCOPED_TRACE(n);
    const std::int64_t levels = n < 1000 ? 8 : n < 10000 ? 2000 : 300;
    std::vector<WholePoint> whole(n);
    for (WholePoint& p : whole) p = {static_cast<std::int64_t>(random() % levels), static_cast<std::int64_t>(random() % levels)};
    std::sort(whole.begin(), whole.end(), [](const WholePoint& a, const WholePoint& b) {
      return a.k < b.k || (a.k == b.k && a.j < b.j);
    });
    std::vector<double> x, y;
    for (const WholePoint& p : whole) {
      x.push_back(1 + static_cast<double>(p.k) * Unit);
      y.push_back(1 + static_cast<double>(p.j) * Unit);
    }
    const MinusOneCounts expected = WholeCounts(whole, levels);
    for (const unsigned threads : {1u, 4u}) {
      ThreadPool pool(threads);
      const PairedPoints points = SortedPairs<double>(x, y, pool.executor());
      const MinusOneCounts counts = CountSlopesOfMinusOne(points, pool.executor());
      EXPECT_EQ(counts.below, expected.below);
      EXPECT_EQ(counts.equal, expected.equal);
    }
  }
}

}  // namespace
}  // namespace errscope
