#include "stats/normal_measures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

#include "driver/analysis_state.h"
#include "driver/console/fatal_error.h"

namespace errscope {
namespace {

struct NormalCase {
  const char* name;
  std::vector<float> errors;
  float p;
  double bias, stdDev, t, confidence, prediction;  // t, c and d to four decimals
};

class NormalMeasures : public testing::TestWithParam<NormalCase> {};

TEST_P(NormalMeasures, MatchesWorkedExample) {
  const NormalCase& c = GetParam();
  const float nu = static_cast<float>(c.errors.size() - 1);
  const AccuracyMeasures m = NormalAccuracyMeasures(c.errors, c.p, nu);
  EXPECT_NEAR(m.bias, c.bias, 5e-7);
  EXPECT_NEAR(m.stdDev, c.stdDev, 5e-7);
  EXPECT_NEAR(m.tValue, c.t, 5e-5);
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
  const AccuracyMeasures m = NormalAccuracyMeasures(equal, 0.025f, 6);
  EXPECT_FLOAT_EQ(m.bias, 0.1f);
  EXPECT_EQ(m.stdDev, 0.0f);
  EXPECT_EQ(m.confidenceHalfWidth, 0.0f);
  EXPECT_EQ(m.predictionHalfWidth, 0.0f);
}

// Five equal values of 0.3 leave Q ≈ 1.79e-8 from the rounded sums: the
// one-pass formula is kept as it is (deviations from the mean would give 0).
TEST(NormalMeasures, OnePassRoundingIsKept) {
  const std::vector<float> equal(5, 0.3f);
  EXPECT_NEAR(NormalAccuracyMeasures(equal, 0.025f, 4).stdDev, 6.686e-5, 5e-8);
}

TEST(NormalMeasures, RefusesFewerThanTwoErrors) {
  const std::vector<float> one{1.0f};
  EXPECT_THROW(NormalAccuracyMeasures(one, 0.025f, 1), std::invalid_argument);
  EXPECT_THROW(NormalAccuracyMeasures({}, 0.025f, 1), std::invalid_argument);
}

TEST(NormalMeasures, SumBeyondSingleRangeIsOverflow) {
  const std::vector<float> huge{3e38f, 3e38f, 3e38f};
  try {
    NormalAccuracyMeasures(huge, 0.025f, 2);
    FAIL() << "no fatal error";
  } catch (const FatalError& e) {
    EXPECT_EQ(e.message(), msg::Overflow);
  }
}

TEST(ComputeNormalMeasures, UsesElementsOneToRowCountAndStoresResults) {
  AnalysisState state;
  state.RowCount = 5;
  state.DegreesOfFreedom = 4;
  state.TailProbability = 0.025f;
  state.WorkErrors.create(6);
  const float values[] = {1000, -1, 0, 1, 2, 3, 1000};  // elements 0 and 6 are not part of the series
  for (int i = 0; i <= 6; ++i) state.WorkErrors(i) = values[i];
  ComputeNormalMeasures(state);
  EXPECT_EQ(state.SeriesBias, 1.0f);
  EXPECT_NEAR(state.SeriesStdDev, 1.581139, 5e-7);
  EXPECT_NEAR(state.TValue, 2.7766, 5e-5);
  EXPECT_NEAR(state.SeriesConfidenceHalfWidth, 1.9633, 5e-5);
  EXPECT_NEAR(state.SeriesPredictionHalfWidth, 4.8092, 5e-5);
}

TEST(ComputeNormalMeasures, SeriesLongerThanWorkErrorsIsSubscriptOutOfRange) {
  AnalysisState state;
  state.RowCount = 5;
  state.DegreesOfFreedom = 4;
  state.TailProbability = 0.025f;
  state.WorkErrors.create(4);
  try {
    ComputeNormalMeasures(state);
    FAIL() << "no fatal error";
  } catch (const FatalError& e) {
    EXPECT_EQ(e.message(), msg::SubscriptOutOfRange);
  }
}

}  // namespace
}  // namespace errscope
