#include "stats/compensated_sum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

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
