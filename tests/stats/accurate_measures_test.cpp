#include "stats/accurate_measures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "stats/distribution_free.h"
#include "support/binary128_reference.h"

namespace errscope {
namespace {

TEST(TrimCountOf, TenthRoundedHalfUpAtLeastOne) {
  struct Case {
    std::size_t n, trim;
  };
  for (const Case c : {Case{3, 1}, Case{4, 1}, Case{14, 1}, Case{15, 2}, Case{24, 2}, Case{25, 3}, Case{100, 10},
                       Case{104, 10}, Case{105, 11}, Case{10000005, 1000001}})
    EXPECT_EQ(TrimCountOf(c.n), c.trim) << "n = " << c.n;
}

// The single path's count, n·0.1f + 0.5 in extended precision, for every n
// up to a million.
TEST(TrimCountOf, AgreesWithTheSinglePrecisionRule) {
  for (std::size_t n = 3; n <= 1000000; ++n)
    ASSERT_EQ(TrimCountOf(n), static_cast<std::size_t>(TrimCount(static_cast<Ext>(n)))) << "n = " << n;
}

TEST(AccurateTrimmedMean, CutsTheTrimCountFromEachEnd) {
  EXPECT_EQ(AccurateTrimmedMean(std::vector<double>{1, 2, 10}), 2.0);
  EXPECT_EQ(AccurateTrimmedMean(std::vector<double>{-3, -1, 0, 0.5, 1, 1.5, 2, 2.5, 4, 12}), 1.3125);
  std::vector<double> fifteen;
  for (int i = 1; i <= 15; ++i) fifteen.push_back(i == 15 ? 1e300 : i);
  EXPECT_EQ(AccurateTrimmedMean(fifteen), 8.0);  // 3 .. 13: two cut from each end
}

// A mean that cancels: 10^16 and −10^16 between small values.  A plain
// double sum loses the small values next to 10^16; the compensated one
// keeps them, to the rounding of the result.
TEST(AccurateMean, KeepsWhatLargeTermsCancel) {
  std::vector<double> values;
  for (int i = 0; i < 1000; ++i) {
    values.push_back(1e16);
    values.push_back(0.1 * i + 0.05);
    values.push_back(-1e16);
  }
  EXPECT_LE(reference::RelativeError(AccurateMean(values), reference::Mean(values)), 2.3e-16);
}

// The worked examples of the single path, whose results to four decimals
// do not depend on the precision.  The t value only scales the half-widths
// here (the families of double_accuracy_test.cpp check them).
TEST(AccurateMeasures, WorkedExamples) {
  const std::vector<double> five = {-1, 0, 1, 2, 3};
  const AccuracyMeasures<double> normal = AccurateNormalMeasures(five, 1);
  EXPECT_EQ(normal.bias, 1.0);
  EXPECT_NEAR(normal.stdDev, std::sqrt(2.5), 1e-16);
  EXPECT_NEAR(normal.confidenceHalfWidth, std::sqrt(0.5), 1e-16);
  EXPECT_NEAR(normal.predictionHalfWidth, std::sqrt(3.0), 1e-15);
  const AccuracyMeasures<double> trimmed = AccurateDistributionFreeMeasures(five, 1);
  EXPECT_EQ(trimmed.bias, 1.0);
  EXPECT_NEAR(trimmed.stdDev, 1.6470, 5e-5);
  const AccuracyMeasures<double> three = AccurateDistributionFreeMeasures(std::vector<double>{1, 2, 10}, 1);
  EXPECT_EQ(three.bias, 2.0);
  EXPECT_NEAR(three.stdDev, 6.3134, 5e-5);
}

}  // namespace
}  // namespace errscope
