#include "stats/shell_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "support/value_types.h"

namespace errscope {
namespace {

template <typename T>
std::vector<T> Sorted(std::vector<T> values) {
  ShellSort<T>(values);
  return values;
}

template <typename T>
class ShellSorting : public ::testing::Test {};
TYPED_TEST_SUITE(ShellSorting, testing::ValueTypes, testing::ValueTypeNames);

TYPED_TEST(ShellSorting, EndsAscending) {
  using T = TypeParam;
  struct Case {
    std::vector<T> input, expected;
  };
  const std::vector<Case> cases = {
      {{}, {}},
      {{7}, {7}},
      {{1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}},
      {{5, 4, 3, 2, 1}, {1, 2, 3, 4, 5}},
      {{2, 2, 2, 2}, {2, 2, 2, 2}},
      {{3, 1, 3, 1, 2, 3}, {1, 1, 2, 3, 3, 3}},
      {{-20, 10, 0}, {-20, 0, 10}},
      {{T(0.5), T(-1e30), T(1e30), T(-0.25), 0, 8, 8, -3}, {T(-1e30), -3, T(-0.25), 0, T(0.5), 8, 8, T(1e30)}},
  };
  for (const Case& c : cases) EXPECT_EQ(Sorted(c.input), c.expected) << ::testing::PrintToString(c.input);
}

TYPED_TEST(ShellSorting, AgreesWithStandardSortOnRandomSeriesWithRepeats) {
  using T = TypeParam;
  std::mt19937 random(20240611);
  for (int trial = 0; trial < 200; ++trial) {
    std::vector<T> values(random() % 300);
    for (T& v : values) v = static_cast<T>(static_cast<int>(random() % 41) - 20) / 4;
    std::vector<T> expected = values;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Sorted(values), expected) << "length " << values.size();
  }
}

// Equal values are exchanged (the comparison is strictly "less than"): a
// pair of zeros of opposite sign, as percent errors of negative standards
// give, comes out swapped.
TYPED_TEST(ShellSorting, ExchangesEqualValues) {
  using T = TypeParam;
  const std::vector<T> positiveFirst = Sorted<T>({T(0), T(-0.0)});
  EXPECT_TRUE(std::signbit(positiveFirst[0]));
  EXPECT_FALSE(std::signbit(positiveFirst[1]));
  const std::vector<T> negativeFirst = Sorted<T>({T(-0.0), T(0)});
  EXPECT_FALSE(std::signbit(negativeFirst[0]));
  EXPECT_TRUE(std::signbit(negativeFirst[1]));
}

// The gapped insertion as exchanges, one pair at a time: the reference for
// the bits (the order of equal values, such as zeros of opposite sign, and
// where values that compare false, NaNs, end up).
template <typename T>
void ExchangeShellSort(std::vector<T>& x) {
  const std::size_t n = x.size();
  for (std::size_t gap = n / 2; gap > 0; gap /= 2)
    for (std::size_t j = 0; j + gap < n; ++j)
      for (std::size_t i = j; !(x[i] < x[i + gap]); i -= gap) {
        std::swap(x[i], x[i + gap]);
        if (i < gap) break;
      }
}

TYPED_TEST(ShellSorting, GivesTheBitsOfThePairwiseExchanges) {
  using T = TypeParam;
  const T specials[] = {T(0), T(-0.0), std::numeric_limits<T>::quiet_NaN(), T(1), T(-1), T(2)};
  std::mt19937 random(20261226);
  for (int trial = 0; trial < 300; ++trial) {
    std::vector<T> values(random() % 200);
    for (T& v : values) v = specials[random() % std::size(specials)];
    std::vector<T> expected = values;
    ExchangeShellSort(expected);
    const std::vector<T> sorted = Sorted(values);
    ASSERT_EQ(sorted.size(), expected.size());
    for (std::size_t k = 0; k < sorted.size(); ++k)
      ASSERT_EQ(std::memcmp(&sorted[k], &expected[k], sizeof(T)), 0) << "trial " << trial << ", element " << k;
  }
}

// One call after each gap, numbered 1 … ShellSortPasses(n): the gaps
// n div 2, n div 4, … 1 are ⌊log2 n⌋ of them (12 for 5,460 values).
TYPED_TEST(ShellSorting, ReportsEveryPass) {
  using T = TypeParam;
  const std::vector<std::pair<std::size_t, std::size_t>> passesOf{{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2},
                                                                   {7, 2}, {8, 3}, {5460, 12}};
  for (const auto& [n, passes] : passesOf) {
    EXPECT_EQ(ShellSortPasses(n), passes) << "n = " << n;
    std::vector<T> values(n);
    std::vector<std::size_t> reported;
    ShellSort<T>(values, [&](std::size_t k) { reported.push_back(k); });
    ASSERT_EQ(reported.size(), passes) << "n = " << n;
    for (std::size_t k = 0; k < passes; ++k) EXPECT_EQ(reported[k], k + 1) << "n = " << n;
  }
}

}  // namespace
}  // namespace errscope
