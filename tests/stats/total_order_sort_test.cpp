#include "stats/total_order_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <type_traits>
#include <vector>

#include "core/thread_pool.h"

namespace errscope {
namespace {

template <typename T>
using Bits = std::conditional_t<sizeof(T) == 8, std::uint64_t, std::uint32_t>;

template <typename T>
std::vector<Bits<T>> BitsOf(const std::vector<T>& values) {
  std::vector<Bits<T>> bits;
  for (const T v : values) bits.push_back(std::bit_cast<Bits<T>>(v));
  return bits;
}

// totalOrder as IEEE 754 words it: a negative value before a positive one;
// between two of the same sign, the larger magnitude (NaNs above infinities,
// by payload) further from zero.
template <typename T>
bool ReferenceBefore(T a, T b) {
  const Bits<T> magnitude = std::numeric_limits<Bits<T>>::max() >> 1;
  const Bits<T> ma = std::bit_cast<Bits<T>>(a) & magnitude, mb = std::bit_cast<Bits<T>>(b) & magnitude;
  if (std::signbit(a) != std::signbit(b)) return std::signbit(a);
  return std::signbit(a) ? ma > mb : ma < mb;
}

template <typename T>
std::vector<T> Sorted(std::vector<T> values) {
  SortByTotalOrder<T>(values);
  return values;
}

template <typename T>
class TotalOrderSort : public testing::Test {};
using ValueTypes = testing::Types<float, double>;
TYPED_TEST_SUITE(TotalOrderSort, ValueTypes);

TYPED_TEST(TotalOrderSort, PutsNegativeZeroFirstAndNaNsAtTheEnds) {
  using T = TypeParam;
  const T inf = std::numeric_limits<T>::infinity(), nan = std::numeric_limits<T>::quiet_NaN();
  const T tiny = std::numeric_limits<T>::denorm_min();
  const std::vector<T> sorted = Sorted<T>({T(0), nan, T(-0.0), T(1), -inf, tiny, -nan, T(-0.0), inf, -tiny, T(0)});
  const std::vector<T> expected = {-nan, -inf, T(-1) * tiny, T(-0.0), T(-0.0), T(0), T(0), tiny, T(1), inf, nan};
  EXPECT_EQ(BitsOf(sorted), BitsOf(expected));
}

// Random series through both paths (std::sort below 256 values, the radix
// sort from 256): bit patterns of every kind, and values drawn from a small
// pool so that equal values and zeros of both signs repeat; with a scratch
// array and without.
TYPED_TEST(TotalOrderSort, AgreesWithTheDefinitionBitForBit) {
  using T = TypeParam;
  std::mt19937_64 random(29);
  const std::vector<T> pool = {T(0), T(-0.0), T(1), T(-1), T(1e-30), T(-2.5), std::numeric_limits<T>::max(),
                               -std::numeric_limits<T>::denorm_min(), T(1) + std::numeric_limits<T>::epsilon()};
  for (const std::size_t n : {0, 1, 2, 255, 256, 257, 5000, 100000}) {
    for (const bool fromPool : {false, true}) {
      std::vector<T> values(n);
      for (T& v : values)
        v = fromPool ? pool[random() % pool.size()] : std::bit_cast<T>(static_cast<Bits<T>>(random()));
      std::vector<T> expected = values;
      std::stable_sort(expected.begin(), expected.end(), ReferenceBefore<T>);
      EXPECT_EQ(BitsOf(Sorted(values)), BitsOf(expected)) << "n = " << n << (fromPool ? ", pool" : ", any bits");
      std::vector<T> scratch(n + 3);
      SortByTotalOrder<T>(values, scratch);
      EXPECT_EQ(BitsOf(values), BitsOf(expected)) << "n = " << n << " with scratch";
    }
  }
}

// From 2^18 values on threads: chunks of the first pass counted and placed
// in chunk order, buckets sorted on any thread.  Any bits, values crowded
// into a few buckets, and heavy-tailed values as errors are, for several
// thread counts.
TYPED_TEST(TotalOrderSort, ParallelSortAgreesWithTheDefinition) {
  using T = TypeParam;
  std::mt19937_64 random(37);
  std::student_t_distribution<double> heavy(2);
  const std::size_t n = (std::size_t{1} << 18) + 12345;
  std::vector<std::vector<T>> series(3, std::vector<T>(n));
  for (std::size_t i = 0; i < n; ++i) {
    series[0][i] = std::bit_cast<T>(static_cast<Bits<T>>(random()));
    series[1][i] = (random() % 2 ? T(1) : T(-0.0)) * static_cast<T>(random() % 5);
    series[2][i] = static_cast<T>(heavy(random));
  }
  for (const std::vector<T>& values : series) {
    std::vector<T> expected = values;
    std::stable_sort(expected.begin(), expected.end(), ReferenceBefore<T>);
    for (const unsigned threads : {2u, 3u, 7u, 15u}) {
      ThreadPool pool(threads);
      std::vector<T> sorted = values;
      SortByTotalOrder<T>(sorted, {}, pool.executor());
      EXPECT_TRUE(BitsOf(sorted) == BitsOf(expected)) << threads << " threads";
    }
  }
}

// Digits every value shares are skipped: values of one binade, values that
// differ only in their lowest bits, and equal values.
TYPED_TEST(TotalOrderSort, SkipsDigitsEveryValueShares) {
  using T = TypeParam;
  std::mt19937_64 random(31);
  std::vector<T> oneBinade(3000), lowBits(3000), equal(3000, T(-7.25));
  for (T& v : oneBinade) v = T(1) + static_cast<T>(random() % 100000) / T(100000);
  for (T& v : lowBits) v = std::bit_cast<T>(std::bit_cast<Bits<T>>(T(-3)) + static_cast<Bits<T>>(random() % 1500));
  for (std::vector<T>* values : {&oneBinade, &lowBits, &equal}) {
    std::vector<T> expected = *values;
    std::stable_sort(expected.begin(), expected.end(), ReferenceBefore<T>);
    EXPECT_EQ(BitsOf(Sorted(*values)), BitsOf(expected));
  }
}

TYPED_TEST(TotalOrderSort, LessIsTotalOrder) {
  using T = TypeParam;
  EXPECT_TRUE(TotalOrderLess<T>(T(-0.0), T(0)));
  EXPECT_FALSE(TotalOrderLess<T>(T(0), T(-0.0)));
  EXPECT_FALSE(TotalOrderLess<T>(T(2), T(2)));
  EXPECT_TRUE(TotalOrderLess<T>(-std::numeric_limits<T>::infinity(), std::numeric_limits<T>::lowest()));
  EXPECT_TRUE(TotalOrderLess<T>(std::numeric_limits<T>::infinity(), std::numeric_limits<T>::quiet_NaN()));
}

}  // namespace
}  // namespace errscope
