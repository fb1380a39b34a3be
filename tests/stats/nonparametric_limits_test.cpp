#include "stats/nonparametric_limits.h"

#include <gtest/gtest.h>

#include <vector>

#include "stats/paired_points.h"
#include "support/agreement_data.h"

namespace errscope {
namespace {

using namespace errscope::testing;

template <typename T>
class NonparametricLimitsTest : public ::testing::Test {};
TYPED_TEST_SUITE(NonparametricLimitsTest, ValueTypes, ValueTypeNames);

template <typename T>
NonparametricLimitsResult<T> LimitsOf(const std::vector<double>& x, const std::vector<double>& y,
                                      DifferenceScale scale = DifferenceScale::Absolute) {
  const std::vector<T> s = As<T>(x), t = As<T>(y);
  const PairedPoints pairs = SortedPairs<T>(s, t);
  return NonparametricLimits<T>(std::span<const SlopePoint>(pairs), T(0.05), scale);
}

// 200 differences on a grid of tenths, heavily tied, against
// tools/limits_references.py (Hyndman and Fan's quantile 6 in exact
// rationals, the ranks from exact binomial sums with p = 1/40): quantiles
// −2.9 and 2.9, ranks 1 and 11 (190 and 200), coverage 0.98110461539063963.
TYPED_TEST(NonparametricLimitsTest, MatchesTheReferenceOnTiedDifferences) {
  using T = TypeParam;
  std::vector<double> x, y;
  for (int k = 0; k < 200; ++k) {
    x.push_back(50);
    y.push_back(50 + static_cast<double>((k * 37) % 61 - 30) / 10);
  }
  const NonparametricLimitsResult<T> r = LimitsOf<T>(x, y);
  ASSERT_TRUE(r.defined);
  EXPECT_EQ(r.pairs, 200u);
  EXPECT_CLOSE(r.lower.value, -2.9, Tolerance<T>);
  EXPECT_CLOSE(r.upper.value, 2.9, Tolerance<T>);
  ASSERT_TRUE(r.lower.intervalDefined && r.upper.intervalDefined);
  EXPECT_EQ(r.lower.lowerRank, 1u);
  EXPECT_EQ(r.lower.upperRank, 11u);
  EXPECT_EQ(r.upper.lowerRank, 190u);
  EXPECT_EQ(r.upper.upperRank, 200u);
  EXPECT_CLOSE(r.lower.interval.lower, -3.0, Tolerance<T>);
  EXPECT_CLOSE(r.lower.interval.upper, -2.8, Tolerance<T>);
  EXPECT_CLOSE(r.upper.interval.lower, 2.7, Tolerance<T>);
  EXPECT_CLOSE(r.upper.interval.upper, 3.0, Tolerance<T>);
  EXPECT_CLOSE(r.lower.coverage, 0.98110461539063963, (std::is_same_v<T, float> ? 1e-6 : 1e-13));
  EXPECT_EQ(r.pairsToBound, 146u);  // the least n with (39/40)^n ≤ 1/40
}

// The trees' 31 differences: quantiles −1.4 and 8.4 (the extremes, h outside
// [1, n]); no order statistic bounds the lower quantile below nor the upper
// one above (the reference's ranks (0, 4) and (28, 0)).
TYPED_TEST(NonparametricLimitsTest, TooFewDifferencesLeaveAnEndUnbounded) {
  using T = TypeParam;
  const NonparametricLimitsResult<T> r = LimitsOf<T>(TreesVolume, TreesPredicted);
  ASSERT_TRUE(r.defined);
  EXPECT_CLOSE(r.lower.value, -1.4, Tolerance<T>);
  EXPECT_CLOSE(r.upper.value, 8.4, Tolerance<T>);
  EXPECT_FALSE(r.lower.intervalDefined || r.upper.intervalDefined);
  EXPECT_EQ(r.lower.lowerRank, 0u);
  EXPECT_EQ(r.lower.upperRank, 4u);
  EXPECT_EQ(r.upper.lowerRank, 28u);
  EXPECT_EQ(r.upper.upperRank, 0u);
  EXPECT_FALSE((LimitsOf<T>({1}, {2}).defined));
}

// Ratios: the quantiles of the log ratios taken to their exponentials are
// the ratios' own order statistics; a value not positive is left out.
TYPED_TEST(NonparametricLimitsTest, RatiosAreOrderStatisticsOfTheRatios) {
  using T = TypeParam;
  std::vector<double> x = {0, -1}, y = {1, 2};
  for (int k = 1; k <= 20; ++k) x.push_back(k), y.push_back(k * (1 + 0.01 * k));
  const NonparametricLimitsResult<T> r = LimitsOf<T>(x, y, DifferenceScale::Ratio);
  ASSERT_TRUE(r.defined);
  EXPECT_EQ(r.leftOut, 2u);
  EXPECT_EQ(r.pairs, 20u);
  EXPECT_CLOSE(r.lower.value, 1.01, 4 * Tolerance<T>);  // h = 21/40 < 1: the least ratio
  EXPECT_CLOSE(r.upper.value, 1.20, 4 * Tolerance<T>);
}

}  // namespace
}  // namespace errscope
