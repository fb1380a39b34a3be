#include "stats/shell_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace errscope {
namespace {

std::vector<float> sorted(std::vector<float> values) {
  ShellSort(values);
  return values;
}

TEST(ShellSort, EndsAscending) {
  struct Case {
    std::vector<float> input, expected;
  };
  const std::vector<Case> cases = {
      {{}, {}},
      {{7}, {7}},
      {{1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}},
      {{5, 4, 3, 2, 1}, {1, 2, 3, 4, 5}},
      {{2, 2, 2, 2}, {2, 2, 2, 2}},
      {{3, 1, 3, 1, 2, 3}, {1, 1, 2, 3, 3, 3}},
      {{-20, 10, 0}, {-20, 0, 10}},
      {{0.5f, -1e30f, 1e30f, -0.25f, 0, 8, 8, -3}, {-1e30f, -3, -0.25f, 0, 0.5f, 8, 8, 1e30f}},
  };
  for (const Case& c : cases) EXPECT_EQ(sorted(c.input), c.expected) << ::testing::PrintToString(c.input);
}

TEST(ShellSort, AgreesWithStandardSortOnRandomSeriesWithRepeats) {
  std::mt19937 random(20240611);
  for (int trial = 0; trial < 200; ++trial) {
    std::vector<float> values(random() % 300);
    for (float& v : values) v = static_cast<float>(static_cast<int>(random() % 41) - 20) / 4.0f;
    std::vector<float> expected = values;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sorted(values), expected) << "length " << values.size();
  }
}

// Equal values are exchanged (the comparison is strictly "less than"): a
// pair of zeros of opposite sign, as percent errors of negative standards
// give, comes out swapped.
TEST(ShellSort, ExchangesEqualValues) {
  const std::vector<float> positiveFirst = sorted({0.0f, -0.0f});
  EXPECT_TRUE(std::signbit(positiveFirst[0]));
  EXPECT_FALSE(std::signbit(positiveFirst[1]));
  const std::vector<float> negativeFirst = sorted({-0.0f, 0.0f});
  EXPECT_FALSE(std::signbit(negativeFirst[0]));
  EXPECT_TRUE(std::signbit(negativeFirst[1]));
}

}  // namespace
}  // namespace errscope
