#include "stats/compensated_sum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "core/thread_pool.h"
#include "support/binary128_reference.h"

namespace errscope {
namespace {

using reference::Quad;

// TwoSum's pair is the exact sum: a + b = hi + lo in binary128, where every
// sum of two doubles of these magnitudes is exact.
TEST(CompensatedSum, TwoSumIsExact) {
  std::mt19937_64 random(3);
  std::uniform_real_distribution<double> unit(-1, 1);
  for (int trial = 0; trial < 10000; ++trial) {
    const double a = std::ldexp(unit(random), static_cast<int>(random() % 50)), b = unit(random);
    const DoubleDouble s = TwoSum(a, b);
    EXPECT_TRUE(static_cast<Quad>(a) + b == static_cast<Quad>(s.hi) + s.lo) << a << " + " << b;
    EXPECT_EQ(s.hi, a + b);
  }
}

// Whole numbers up to 2^52 and their negations, shuffled among small ones: a
// plain double sum loses the small ones wherever a large partial sum stands,
// the compensated sum gives the exact total (whole, and kept exactly by an
// integer sum).
TEST(CompensatedSum, ExactForTermsThatCancel) {
  std::mt19937_64 random(5);
  std::vector<double> terms;
  long long exact = 0;
  for (int i = 0; i < 50000; ++i) {
    const auto large = static_cast<long long>(random() >> 12);
    const auto small = static_cast<long long>(random() % 7) - 3;
    terms.insert(terms.end(), {static_cast<double>(large), static_cast<double>(small), -static_cast<double>(large)});
    exact += small;
  }
  std::shuffle(terms.begin(), terms.end(), random);
  const DoubleDouble sum = BlockedSum(terms.size(), [&](std::size_t i) { return terms[i]; });
  EXPECT_EQ(sum.value(), static_cast<double>(exact));
  double plain = 0;
  for (const double t : terms) plain += t;
  EXPECT_NE(plain, static_cast<double>(exact));  // what the compensation is for
}

// On threads the blocks are summed anywhere and combined in block order:
// the pair hi + lo has the bits of one thread (and lo, which keeps the
// roundings of every addition, would show another order), and the progress
// is the same sequence, below and above the size at which the work splits.
TEST(CompensatedSum, ParallelBlockedSumHasTheBitsOfOneThread) {
  std::mt19937_64 random(13);
  std::uniform_real_distribution<double> unit(-1, 1);
  std::vector<double> terms(3 * 32 * SumBlockSize + 17);
  for (double& t : terms) t = std::ldexp(unit(random), static_cast<int>(random() % 60) - 30);
  const auto term = [&](std::size_t i) { return terms[i]; };
  for (const std::size_t count : {std::size_t{0}, std::size_t{1}, 2 * BlocksPerTask * SumBlockSize - 1,
                                  2 * BlocksPerTask * SumBlockSize, terms.size()}) {
    std::vector<std::size_t> serialProgress;
    const DoubleDouble serial = BlockedSum(count, term, [&](std::size_t done) { serialProgress.push_back(done); });
    for (const unsigned threads : {2u, 3u, 7u, 15u}) {
      ThreadPool pool(threads);
      std::vector<std::size_t> progress;
      const DoubleDouble parallel =
          ParallelBlockedSum(count, term, pool.executor(), [&](std::size_t done) { progress.push_back(done); });
      EXPECT_EQ(std::bit_cast<std::uint64_t>(parallel.hi), std::bit_cast<std::uint64_t>(serial.hi)) << count;
      EXPECT_EQ(std::bit_cast<std::uint64_t>(parallel.lo), std::bit_cast<std::uint64_t>(serial.lo)) << count;
      EXPECT_EQ(progress, serialProgress) << count;
    }
  }
}

// The quotient in double-double is the binary128 quotient to about 2^-104.
TEST(CompensatedSum, QuotientCarriesTheRemainder) {
  std::mt19937_64 random(9);
  std::uniform_real_distribution<double> unit(0.5, 1);
  for (int trial = 0; trial < 1000; ++trial) {
    const DoubleDouble x = Normalised(unit(random) * 1e6, unit(random) * 1e-12);
    const double divisor = std::floor(unit(random) * 1e7);
    const DoubleDouble q = Quotient(x, divisor);
    const Quad exact = (static_cast<Quad>(x.hi) + x.lo) / divisor;
    const Quad error = (static_cast<Quad>(q.hi) + q.lo - exact) / exact;
    EXPECT_LT(static_cast<double>(error < 0 ? -error : error), 1e-31);
  }
}

}  // namespace
}  // namespace errscope
