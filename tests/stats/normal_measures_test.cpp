#include "stats/normal_measures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <random>
#include <stdexcept>
#include <vector>

#include "core/arith.h"
#include "core/fatal_error.h"
#include "stats/t_quantile.h"

namespace errscope {
namespace {

struct NormalCase {
  const char* name;
  std::vector<float> errors;
  float p;
  double bias, stdDev, t, confidence, prediction;  // t, c and d to four decimals
};

void PrintTo(const NormalCase& c, std::ostream* os) { *os << c.name; }

class NormalMeasures : public testing::TestWithParam<NormalCase> {};

TEST_P(NormalMeasures, MatchesWorkedExample) {
  const NormalCase& c = GetParam();
  const float nu = static_cast<float>(c.errors.size() - 1);
  const AccuracyMeasures m = NormalAccuracyMeasures(c.errors, StudentTQuantile(c.p, nu));
  EXPECT_NEAR(m.bias, c.bias, 5e-7);
  EXPECT_NEAR(m.stdDev, c.stdDev, 5e-7);
  EXPECT_NEAR(StudentTQuantile(c.p, nu), c.t, 5e-5);
  EXPECT_NEAR(m.confidenceHalfWidth, c.confidence, 5e-5);
  EXPECT_NEAR(m.predictionHalfWidth, c.prediction, 5e-5);
}

INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, NormalMeasures,
    testing::Values(NormalCase{"FiveErrors", {-1, 0, 1, 2, 3}, 0.025f, 1, 1.581139, 2.7766, 1.9633, 4.8092},
                    NormalCase{"FiveErrorsTenPercent", {-1, 0, 1, 2, 3}, 0.05f, 1, 1.581139, 2.1323, 1.5077, 3.6932},
                    NormalCase{"TwoErrors", {1, 3}, 0.025f, 2, 1.414214, 11.3101, 11.3101, 19.5896},
                    NormalCase{"ShiftedByThree", {2, 3, 4, 5, 6}, 0.025f, 4, 1.581139, 2.7766, 1.9633, 4.8092}),
    [](const testing::TestParamInfo<NormalCase>& caseInfo) { return caseInfo.param.name; });

// Seven equal values of 0.1: the rounded one-pass sums give Q ≈ −1.8e-9,
// whose square root does not exist; the deviation is taken as 0.
TEST(NormalMeasures, NegativeSumOfSquaresGivesZeroDeviation) {
  const std::vector<float> equal(7, 0.1f);
  const AccuracyMeasures m = NormalAccuracyMeasures(equal, StudentTQuantile(0.025f, 6));
  EXPECT_FLOAT_EQ(m.bias, 0.1f);
  EXPECT_EQ(m.stdDev, 0.0f);
  EXPECT_EQ(m.confidenceHalfWidth, 0.0f);
  EXPECT_EQ(m.predictionHalfWidth, 0.0f);
}

// Equal errors have no spread whatever their magnitude: five values of 0.3
// leave Q ≈ 1.79e-8 in the rounded one-pass sums, three of −1000001 a Q that
// would give 203.1711; both deviations are 0, and so are the half-widths.
TEST(NormalMeasures, EqualErrorsHaveZeroDeviation) {
  for (const std::vector<float>& equal : {std::vector<float>(5, 0.3f), std::vector<float>(3, -1000001.0f)}) {
    SCOPED_TRACE(equal.front());
    const AccuracyMeasures m = NormalAccuracyMeasures(equal, StudentTQuantile(0.025f, 4));
    EXPECT_EQ(m.stdDev, 0.0f);
    EXPECT_EQ(m.confidenceHalfWidth, 0.0f);
    EXPECT_EQ(m.predictionHalfWidth, 0.0f);
  }
}

// The summing step, against the sums formed literally: each addition carried
// in extended precision and rounded to single.
SeriesSums extendedSums(const std::vector<float>& values) {
  SeriesSums sums;
  for (const float e : values) {
    sums.sum = store(Ext{sums.sum} + e);
    sums.sumOfSquares = store(Ext{sums.sumOfSquares} + Ext{e} * e);
  }
  return sums;
}

TEST(SeriesSums, MatchExtendedPrecisionSums) {
  std::mt19937 random(20240611);
  std::uniform_real_distribution<float> mantissa(-1.0f, 1.0f);
  std::uniform_int_distribution<int> exponent(-60, 60);
  for (int series = 0; series < 200; ++series) {
    std::vector<float> values(300);
    for (float& v : values) v = std::ldexp(mantissa(random), exponent(random));
    const SeriesSums fast = AccumulateSums(values), literal = extendedSums(values);
    ASSERT_EQ(fast.sum, literal.sum) << "series " << series;
    ASSERT_EQ(fast.sumOfSquares, literal.sumOfSquares) << "series " << series;
  }
}

// 2^-36 + 2^-36 + 4097² = 16785409 + 2^-35 lies just above the midpoint
// between the singles 16785408 and 16785410.  Extended precision keeps the
// 2^-35 and rounds up; a sum rounded to double first loses it and would tie
// to the even 16785408.
TEST(SeriesSums, SumJustAboveMidpointRoundsAsInExtended) {
  const std::vector<float> values{0x1p-18f, 0x1p-18f, 4097.0f};
  EXPECT_EQ(AccumulateSums(values).sumOfSquares, 16785410.0f);
  EXPECT_EQ(extendedSums(values).sumOfSquares, 16785410.0f);
}

TEST(SeriesSums, SumsBeyondSingleRangeAreOverflow) {
  // The sum itself, and the sum of squares alone (4e38).
  for (const std::vector<float>& values : {std::vector<float>{3e38f, 3e38f}, std::vector<float>{2e19f, 2e19f}}) {
    try {
      AccumulateSums(values);
      FAIL() << "no fatal error for " << values[0];
    } catch (const FatalError& e) {
      EXPECT_EQ(e.message(), msg::Overflow);
    }
  }
}

TEST(NormalMeasures, RefusesFewerThanTwoErrors) {
  const std::vector<float> one{1.0f};
  EXPECT_DEATH(NormalAccuracyMeasures(one, StudentTQuantile(0.025f, 1)), "internal error");
  EXPECT_DEATH(NormalAccuracyMeasures({}, StudentTQuantile(0.025f, 1)), "internal error");
}

}  // namespace
}  // namespace errscope
