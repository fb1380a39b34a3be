#include "stats/normality_correlation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

namespace errscope {
namespace {

std::vector<float> normalScores(std::size_t n) {
  std::vector<float> s(n);
  FillPlottingPositions(s);
  PositionsToNormalScores(s);
  return s;
}

float coefficient(const std::vector<float>& values) {
  std::vector<float> scores(values.size());
  return CorrelateWithNormalScores(values, scores).r;
}

// --- Plotting positions and normal scores ------------------------------------------

TEST(NormalScores, WorkedExamples) {
  struct Case {
    std::size_t n;
    std::vector<float> positions, scores;
  };
  const std::vector<Case> cases = {
      {1, {0.5f}, {0}},
      {3, {0.2063f, 0.5f, 0.7937f}, {-0.8191f, 0, 0.8191f}},
      {4, {0.1591f, 0.3855f, 0.6145f, 0.8409f}, {-0.9981f, -0.2908f, 0.2908f, 0.9981f}},
  };
  for (const Case& c : cases) {
    std::vector<float> s(c.n);
    FillPlottingPositions(s);
    for (std::size_t i = 0; i < c.n; ++i) EXPECT_NEAR(s[i], c.positions[i], 5e-5) << "n = " << c.n << ", i = " << i + 1;
    PositionsToNormalScores(s);
    for (std::size_t i = 0; i < c.n; ++i) EXPECT_NEAR(s[i], c.scores[i], 5e-5) << "n = " << c.n << ", i = " << i + 1;
  }
}

TEST(NormalScores, AscendingAntisymmetricWithAnExactMiddle) {
  for (std::size_t n : {2u, 3u, 5u, 6u, 11u, 50u, 99u, 100u, 1001u, 5460u}) {
    std::vector<float> positions(n);
    FillPlottingPositions(positions);
    const std::vector<float> s = normalScores(n);
    for (std::size_t i = 1; i < n; ++i) EXPECT_LT(s[i - 1], s[i]) << "n = " << n << ", i = " << i + 1;
    EXPECT_EQ(s.front(), -s.back()) << "n = " << n;
    // Positions near 1 are folded to the lower tail as 1 − p, which carries
    // p's rounding (up to 2^-25) into the tail area: the score moves by about
    // that over the normal density.  Near the middle the score is a small
    // difference of values near 1.2, good to a few of their units in the
    // last place.
    for (std::size_t i = 0; i < n; ++i) {
      const double z = s[i];
      const double density = std::exp(-z * z / 2) / std::sqrt(2 * M_PI);
      EXPECT_NEAR(s[i], -s[n - 1 - i], 0x1p-25 / density + 4e-7 + 1e-6 * std::fabs(z))
          << "n = " << n << ", i = " << i + 1;
    }
    if (n % 2 == 1) {
      EXPECT_EQ(positions[n / 2], 0.5f) << "n = " << n;
      EXPECT_EQ(s[n / 2], 0.0f) << "n = " << n;
    }
  }
}

// --- Correlation coefficient ---------------------------------------------------------

TEST(NormalityCorrelation, WorkedExamples) {
  struct Case {
    std::vector<float> values;
    double r, tolerance;
  };
  const std::vector<Case> cases = {
      {{0, 1, 2}, 1, 1e-6},
      {{0, 0, 1}, 0.8660, 5e-5},  // the smallest coefficient for n = 3
      {{1, 2, 3, 4, 5}, 0.9983, 5e-5},
      {{3, 7}, 1, 1e-6},
      {{-2, 0, 2}, 1, 1e-6},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(coefficient(c.values), c.r, c.tolerance) << ::testing::PrintToString(c.values);
}

// All values equal: no divisor, so no coefficient; the series counts as lying
// on a line.  0.9 three times leaves a rounding residue in the mean, so the
// sum of squared deviations is not 0 there.
TEST(NormalityCorrelation, NoSpread) {
  for (const std::vector<float>& values : {std::vector<float>{5, 5}, {0, 0, 0}, {0.9f, 0.9f, 0.9f}, {-2, -2, -2, -2}}) {
    std::vector<float> scores(values.size());
    int calls = 0;
    const NormalityCorrelation result = CorrelateWithNormalScores(values, scores, [&](int, float) { ++calls; });
    EXPECT_TRUE(result.noSpread) << ::testing::PrintToString(values);
    EXPECT_EQ(result.r, 1.0f);
    EXPECT_EQ(calls, static_cast<int>(values.size()));
  }
  std::vector<float> scores(3);
  EXPECT_FALSE(CorrelateWithNormalScores(std::vector<float>{1, 1, 1.0000001f}, scores).noSpread);
}

TEST(NormalityCorrelation, RefusesFewerThanTwoValues) {
  std::vector<float> none, one{4}, oneScore(1);
  EXPECT_DEATH(CorrelateWithNormalScores(none, none), "internal error");
  EXPECT_DEATH(CorrelateWithNormalScores(one, oneScore), "internal error");
  EXPECT_DEATH(FillPlottingPositions(none), "internal error");
}

}  // namespace
}  // namespace errscope
