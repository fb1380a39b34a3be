#include "stats/distribution_free.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <random>
#include <stdexcept>
#include <vector>

#include "core/arith.h"
#include "stats/t_quantile.h"

namespace errscope {
namespace {

struct FreeCase {
  const char* name;
  std::vector<float> sortedErrors;
  double bias, stdDev, t, confidence, prediction;  // to four decimals
};

void PrintTo(const FreeCase& c, std::ostream* os) { *os << c.name; }

class DistributionFree : public ::testing::TestWithParam<FreeCase> {};

TEST_P(DistributionFree, MatchesWorkedExample) {
  const FreeCase& c = GetParam();
  const float nu = static_cast<float>(c.sortedErrors.size() - 1);
  std::vector<int> passes;
  const AccuracyMeasures m =
      DistributionFreeAccuracyMeasures(c.sortedErrors, StudentTQuantile(0.025f, nu), [&](int j) { passes.push_back(j); });
  EXPECT_NEAR(m.bias, c.bias, 5e-5);
  EXPECT_NEAR(m.stdDev, c.stdDev, 5e-5);
  EXPECT_NEAR(StudentTQuantile(0.025f, nu), c.t, 5e-5);
  EXPECT_NEAR(m.confidenceHalfWidth, c.confidence, 5e-5);
  EXPECT_NEAR(m.predictionHalfWidth, c.prediction, 5e-5);
  ASSERT_EQ(passes.size(), c.sortedErrors.size());
  for (std::size_t j = 0; j < passes.size(); ++j) EXPECT_EQ(passes[j], static_cast<int>(j + 1));
}

INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, DistributionFree,
    ::testing::Values(FreeCase{"FiveErrors", {-1, 0, 1, 2, 3}, 1, 1.6470, 2.7766, 2.0451, 5.0094},
                    FreeCase{"ThreeErrors", {1, 2, 10}, 2, 6.3134, 4.2728, 15.5746, 31.1491},
                    FreeCase{"TenErrors", {-3, -1, 0, 0.5f, 1, 1.5f, 2, 2.5f, 4, 12}, 1.3125, 4.5033, 2.2628,
                             3.2223, 10.6871}),
    [](const ::testing::TestParamInfo<FreeCase>& caseInfo) { return caseInfo.param.name; });

// The jackknife deviation formed literally, one pass of extended-precision
// sums per left-out value, for comparison bit for bit.
float literalJackknifeStdDev(const std::vector<float>& e) {
  const auto stdDev = [&](std::size_t skip) {
    float s1 = 0, s2 = 0;
    for (std::size_t i = 0; i < e.size(); ++i) {
      if (i == skip) continue;
      s1 = store(Ext{s1} + e[i]);
      s2 = store(Ext{s2} + Ext{e[i]} * e[i]);
    }
    const Ext count = static_cast<Ext>(skip < e.size() ? e.size() - 1 : e.size());
    const float q = store(s2 - Ext{s1} * s1 / count);
    return q < 0 ? 0.0f : store(std::sqrt(q / (count - 1)));
  };
  const Ext n = static_cast<Ext>(e.size());
  const float whole = stdDev(e.size());
  float total = 0;
  for (std::size_t j = 0; j < e.size(); ++j) total = store(Ext{total} + (n * whole - (n - 1) * stdDev(j)));
  return store(total / n);
}

// A long skewed series with values over many magnitudes; 203 is not a
// multiple of the passes the routine runs side by side.
TEST(DistributionFree, JackknifeMatchesLiteralPassesBitForBit) {
  std::mt19937 random(7);
  std::lognormal_distribution<float> skewed(0.0f, 2.0f);
  std::vector<float> errors(203);
  for (float& e : errors) e = skewed(random) - 1.0f;
  std::sort(errors.begin(), errors.end());
  EXPECT_EQ(DistributionFreeAccuracyMeasures(errors, StudentTQuantile(0.025f, 202)).stdDev, literalJackknifeStdDev(errors));
}

TEST(TrimCount, TenthRoundedHalfUpAtLeastOne) {
  const std::vector<std::pair<int, float>> cases{{3, 1}, {4, 1}, {14, 1}, {15, 2}, {24, 2},
                                                 {25, 3}, {34, 3}, {35, 4}, {100, 10}, {5460, 546}};
  for (const auto& [n, trim] : cases) EXPECT_EQ(TrimCount(n), trim) << "n = " << n;
}

// Ones between outliers: the trimmed mean shows how many values were cut.
TEST(DistributionFree, FifteenValuesCutTwoFromEachEndFourteenOne) {
  std::vector<float> fourteen{-1000, -10};
  fourteen.insert(fourteen.end(), 10, 1.0f);
  fourteen.insert(fourteen.end(), {20, 30});
  EXPECT_NEAR(DistributionFreeAccuracyMeasures(fourteen, StudentTQuantile(0.025f, 13)).bias, 20.0 / 12, 5e-7);  // −10, ten 1s, 20

  std::vector<float> fifteen{-1000, -10};
  fifteen.insert(fifteen.end(), 11, 1.0f);
  fifteen.insert(fifteen.end(), {20, 30});
  EXPECT_EQ(DistributionFreeAccuracyMeasures(fifteen, StudentTQuantile(0.025f, 14)).bias, 1.0f);  // the eleven 1s
}

// For equal values the rounded one-pass differences can fall below zero, for
// the whole series or for a series less one value; each such deviation is 0.
TEST(DistributionFree, NegativeDifferencesGiveZeroDeviations) {
  // 0.3 three times: both the whole series and every pair give a difference below zero.
  EXPECT_EQ(DistributionFreeAccuracyMeasures(std::vector<float>(3, 0.3f), StudentTQuantile(0.025f, 2)).stdDev, 0.0f);
  // 0.7 six times: whole Q ≈ 8.58e-8 > 0, each five-value Q < 0, so every
  // pseudo-value is n·s and the jackknife deviation is 6·√(Q/5).
  const float whole = static_cast<float>(std::sqrt(8.58307e-8 / 5));
  EXPECT_NEAR(DistributionFreeAccuracyMeasures(std::vector<float>(6, 0.7f), StudentTQuantile(0.025f, 5)).stdDev, 6 * whole,
              1e-4 * whole);
}

// Seven values of 0.1: the pseudo-values sum to just below zero (about
// −7E-4 unclamped); the jackknife deviation is then 0, never negative.
TEST(DistributionFree, NegativeJackknifeTotalGivesZeroDeviation) {
  const std::vector<float> sevens(7, 0.1f);
  EXPECT_LT(literalJackknifeStdDev(sevens), 0.0f);
  EXPECT_EQ(DistributionFreeAccuracyMeasures(sevens, StudentTQuantile(0.025f, 6)).stdDev, 0.0f);
}

TEST(DistributionFree, RefusesFewerThanThreeErrors) {
  EXPECT_DEATH(DistributionFreeAccuracyMeasures(std::vector<float>{1, 3}, StudentTQuantile(0.025f, 1)), "internal error");
}

}  // namespace
}  // namespace errscope
