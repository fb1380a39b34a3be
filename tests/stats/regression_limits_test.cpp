#include "stats/regression_limits.h"

#include <gtest/gtest.h>

#include <vector>

#include "stats/paired_points.h"
#include "support/agreement_data.h"

namespace errscope {
namespace {

using namespace errscope::testing;

template <typename T>
class RegressionLimitsTest : public ::testing::Test {};
TYPED_TEST_SUITE(RegressionLimitsTest, ValueTypes, ValueTypeNames);

template <typename T>
RegressionLimitsResult<T> LimitsOf(const std::vector<double>& x, const std::vector<double>& y,
                                   DifferenceReference reference) {
  const std::vector<T> s = As<T>(x), t = As<T>(y);
  const PairedPoints pairs = SortedPairs<T>(s, t);
  return RegressionLimits<T>(std::span<const SlopePoint>(pairs), T(0.05), reference);
}

// The trees data against tools/limits_references.py (least squares in exact
// rationals of the values as doubles, √(π/2) and z in mpmath): Bland and
// Altman's (1999, §3.2) regressions of d and of |residual| on the level.
TYPED_TEST(RegressionLimitsTest, MatchesTheReferenceOnTheTreesData) {
  using T = TypeParam;
  const RegressionLimitsResult<T> r = LimitsOf<T>(TreesVolume, TreesPredicted, DifferenceReference::Standard);
  ASSERT_TRUE(r.defined);
  const double tolerance = std::is_same_v<T, float> ? 1e-4 : 1e-13;
  EXPECT_CLOSE(r.bias.intercept, 1.0355420381187221, tolerance);
  EXPECT_CLOSE(r.bias.slope, 0.054526031025681204, tolerance);
  EXPECT_CLOSE(r.standardDeviation.intercept, 0.84819529094910895, tolerance);
  EXPECT_CLOSE(r.standardDeviation.slope, 0.059236126830018247, tolerance);
  EXPECT_CLOSE(r.lower.intercept, -0.62689018399800407, tolerance);
  EXPECT_CLOSE(r.lower.slope, -0.06157464414480137, tolerance);
  EXPECT_CLOSE(r.upper.intercept, 2.6979742602354482, tolerance);
  EXPECT_CLOSE(r.upper.slope, 0.17062670619616378, tolerance);
  // Against the mean of both methods (the level rounded once to T).
  const RegressionLimitsResult<T> m = LimitsOf<T>(TreesVolume, TreesPredicted, DifferenceReference::Mean);
  EXPECT_CLOSE(m.bias.intercept, 0.63933819120908258, tolerance);
  EXPECT_CLOSE(m.bias.slope, 0.064780177174098842, tolerance);
  EXPECT_CLOSE(m.standardDeviation.intercept, 0.77463810051699506, tolerance);
  EXPECT_CLOSE(m.standardDeviation.slope, 0.055484143027053047, tolerance);
}

// Differences exactly on a line in the level: the bias is that line, the
// residuals are 0 and so is the spread; at an offset of 10^6 with ties the
// lines lose nothing.  Equal levels and fewer than 3 pairs define nothing.
TYPED_TEST(RegressionLimitsTest, ExactLinesOffsetsAndDegenerateData) {
  using T = TypeParam;
  std::vector<double> x, y;
  for (int i = 0; i < 40; ++i) {
    const double s = 1000 + (i % 8) * 0.5;  // 8 levels, each 5 times
    x.push_back(s);
    y.push_back(s + 2 + 0.25 * (s - 1000));
  }
  const RegressionLimitsResult<T> r = LimitsOf<T>(x, y, DifferenceReference::Standard);
  ASSERT_TRUE(r.defined);
  EXPECT_CLOSE(r.bias.slope, 0.25, Tolerance<T>);
  EXPECT_CLOSE(r.bias.intercept, 2 - 250, Tolerance<T>);
  EXPECT_NEAR(static_cast<double>(r.standardDeviation.slope), 0, 1e-9);
  EXPECT_NEAR(static_cast<double>(r.upper.intercept), static_cast<double>(r.bias.intercept), 1e-3);
  EXPECT_FALSE((LimitsOf<T>({1, 1, 1, 1}, {2, 3, 4, 5}, DifferenceReference::Standard).defined));
  EXPECT_FALSE((LimitsOf<T>({1, 2}, {2, 3}, DifferenceReference::Standard).defined));
}

}  // namespace
}  // namespace errscope
