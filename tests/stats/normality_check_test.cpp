/*
 * Checks the single-precision normality check from its arithmetic up to the dialogue. Plotting
 * positions are turned in place into normal scores, the scores are correlated with a series to
 * give r, a menu picks the critical value from a table, and the two are compared to set a "Y" or
 * "N" flag. The later tests pass one AnalysisState through these steps, so r and the critical
 * value must be in it before classification. Screen behaviour is checked through scripted or
 * stream terminals that supply the answers and expose what was displayed.
 */
#include "stats/normality_correlation.h"

#include "dialogue/normality_test.h"
#include "tables/normality_table.h"

#include <gtest/gtest.h>

#include "support/scripted_terminal.h"

#include <boost/math/distributions/normal.hpp>
#include <cmath>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/stream_terminal.h"
#include "stats/normal_quantile.h"
#include "tables/normality_table.h"

namespace errscope {
namespace {

// One buffer serves both steps: it holds the positions first and is then overwritten with the
// scores, so a caller that needs the positions has to fill a vector of its own.
std::vector<float> normalScores(std::size_t n) {
  std::vector<float> s(n);
  FillPlottingPositions(s);
  PositionsToNormalScores(s);
  return s;
}

// Scores are paired with values by index and ascend, so the values have to be passed in ascending
// order. The scores buffer must have the same length as the values.
float coefficient(const std::vector<float>& values) {
  std::vector<float> scores(values.size());
  return CorrelateWithNormalScores(values, scores).r;
}

// --- Normal quantile --------------------------------------------------------------

TEST(NormalQuantile, WithinTheApproximationsErrorBound) {
  const boost::math::normal standard;
  for (double q = 1e-6; q <= 0.5; q *= 1.07) {
    // The exact quantile is taken at the float's own value, not at q, so the rounding of q to
    // single precision is not counted as an error of the approximation.
    const auto qf = static_cast<float>(q);
    const double exact = boost::math::quantile(boost::math::complement(standard, static_cast<double>(qf)));
    EXPECT_NEAR(NormalQuantile(qf), exact, 4.5e-4 + 1e-6 * exact) << "q = " << qf;
  }
  // This pins the approximation's own value. The exact quantile is about 1.95996, which lies
  // outside the 5e-5 tolerance, so a more accurate formula would fail here.
  EXPECT_NEAR(NormalQuantile(0.025f), 1.9604, 5e-5);
}

// The true quantile at 0.5 is 0, but the approximation ends slightly below it. The exact zero
// expected of a middle score further down therefore cannot be the plain result of this function.
TEST(NormalQuantile, LeavesAResidueAtOneHalf) {
  const float atHalf = NormalQuantile(0.5f);
  EXPECT_LT(atHalf, 0.0f);
  EXPECT_NEAR(atHalf, -1.1e-7, 0.05e-7);
}

// --- Plotting positions and normal scores ------------------------------------------

TEST(NormalScores, WorkedExamples) {
  struct Case {
    std::size_t n;
    std::vector<float> positions, scores;
  };
  // For n = 4 the outer positions are 0.5^(1/4) = 0.8409 and its complement 0.1591, and the second
  // is (2 − 0.3175)/(4 + 0.365) = 0.3855. A single value is accepted here, with position 0.5 and
  // score 0, although the correlation refuses it.
  const std::vector<Case> cases = {
      {1, {0.5f}, {0}},
      {3, {0.2063f, 0.5f, 0.7937f}, {-0.8191f, 0, 0.8191f}},
      {4, {0.1591f, 0.3855f, 0.6145f, 0.8409f}, {-0.9981f, -0.2908f, 0.2908f, 0.9981f}},
  };
  for (const Case& c : cases) {
    std::vector<float> s(c.n);
    FillPlottingPositions(s);
    // The positions have to be checked before the next call, which replaces them with scores in
    // the same vector.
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
    // The two end scores must be exact negatives of each other, while the inner pairs below are
    // only held to a tolerance.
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
  // For 0, 0, 1 the scores are −z, 0, z and the squared deviations sum to 2/3, so r = 1/√(2 · 2/3)
  // = 0.8660 whatever z is. Two distinct ascending values give 1 because two points lie on a line.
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
    // The callback must still run once per value when there is no spread, so a progress display
    // advances as it does for other series.
    int calls = 0;
    const NormalityCorrelation result = CorrelateWithNormalScores(values, scores, [&](int, float) { ++calls; });
    EXPECT_TRUE(result.noSpread) << ::testing::PrintToString(values);
    EXPECT_EQ(result.r, 1.0f);
    EXPECT_EQ(calls, static_cast<int>(values.size()));
  }
  std::vector<float> scores(3);
  // The last value is the next float above 1, so a spread of one unit in the last place already
  // counts. A tolerance in the no-spread test would break this.
  EXPECT_FALSE(CorrelateWithNormalScores(std::vector<float>{1, 1, 1.0000001f}, scores).noSpread);
}

TEST(NormalityCorrelation, RefusesFewerThanTwoValues) {
  // The score buffers match their series in length, so it is the number of values that causes the
  // refusal, not a size mismatch.
  std::vector<float> none, one{4}, oneScore(1);
  EXPECT_THROW(CorrelateWithNormalScores(none, none), std::invalid_argument);
  EXPECT_THROW(CorrelateWithNormalScores(one, oneScore), std::invalid_argument);
  EXPECT_THROW(FillPlottingPositions(none), std::invalid_argument);
}

// --- Stage with its progress line ----------------------------------------------------

AnalysisState stateWithWork(const std::vector<float>& values, float progressRow) {
  AnalysisState state;
  state.RowCount = static_cast<float>(values.size());
  state.ProgressRow = progressRow;
  state.WorkErrors.create(state.RowCount);
  state.NormalScores.create(state.RowCount);
  // The state's arrays are indexed from 1, the vector from 0.
  for (std::size_t i = 0; i < values.size(); ++i) state.WorkErrors(static_cast<int>(i + 1)) = values[i];
  return state;
}

TEST(ComputeNormalityCorrelation, ProgressLineRewrittenInPlaceThenErased) {
  AnalysisState state = stateWithWork({0, 1, 2}, 7);
  testing::ScriptedTerminal terminal(7);
  Console console(terminal);
  console.locate(7, 1);
  // Filling the row with X shows which columns a redraw touches: the text with its trailing blank
  // takes 45 columns, so 34 of the 79 X remain.
  console.print(std::string(79, 'X'));  // the line is not cleared between elements

  EXPECT_FALSE(ComputeNormalityCorrelation(state, console));

  // The number shown is the running sum of squared deviations. With mean 1 the deviations are −1,
  // 0, 1, so it reads 1, 1, 2.
  const std::string first = "Calculating correlation coefficent ( 1 ):  1 ";
  EXPECT_EQ(terminal.progressRows,
            (std::vector<std::string>{first + std::string(79 - first.size(), 'X'),
                                      "Calculating correlation coefficent ( 2 ):  1 " + std::string(34, 'X'),
                                      "Calculating correlation coefficent ( 3 ):  2 " + std::string(34, 'X')}));
  // Once the loop is done the row is blank, leftover X included, and the cursor stands at the
  // start of the row below.
  EXPECT_EQ(console.screen().rowText(7), "");
  EXPECT_EQ(console.row(), 8);
  EXPECT_EQ(console.screen().col(), 1);
  EXPECT_NEAR(state.CorrelationR, 1, 1e-6);
  EXPECT_NEAR(state.NormalScores(1), -0.8191, 5e-5);
  EXPECT_EQ(state.NormalScores(2), 0);
  EXPECT_NEAR(state.NormalScores(3), 0.8191, 5e-5);
}

TEST(ComputeNormalityCorrelation, NumbersInTheProgressLine) {
  AnalysisState state = stateWithWork({-0.5f, 0.25f, 0.25f, 10}, 3);
  testing::ScriptedTerminal terminal(3);
  Console console(terminal);
  ComputeNormalityCorrelation(state, console);
  // Mean 2.5: squared deviations 9, 5.0625, 5.0625, 56.25.
  ASSERT_EQ(terminal.progressRows.size(), 4u);
  // The sums run 9, then 9 + 5.0625 = 14.0625, and after the last two elements 75.375. All are
  // exact in binary, so the printed digits can be compared as text.
  EXPECT_EQ(terminal.progressRows[0], "Calculating correlation coefficent ( 1 ):  9");
  EXPECT_EQ(terminal.progressRows[1], "Calculating correlation coefficent ( 2 ):  14.0625");
  EXPECT_EQ(terminal.progressRows[3], "Calculating correlation coefficent ( 4 ):  75.375");
}

// --- Critical value --------------------------------------------------------------------

TEST(CriticalR, NearestRow) {
  struct Case {
    float n, sampleSize;
  };
  // The cases show steps of five above 50: 52 is 2 from 50 and 3 from 55, so it takes 50, while 53
  // takes 55. Sizes below 3 use the row for 3 and sizes above 100 the row for 100.
  const std::vector<Case> cases = {{1, 3},   {2, 3},    {3, 3},     {4, 4},     {50, 50},  {51, 50},
                                   {52, 50}, {53, 55},  {54, 55},   {56, 55},   {57, 55},  {58, 60},
                                   {97, 95}, {98, 100}, {100, 100}, {101, 100}, {500, 100}};
  for (const Case& c : cases) {
    SingleMatrix table;
    FillNormalityTable(table, c.n);
    const float row = NearestNormalityRow(table);
    EXPECT_EQ(table(static_cast<int>(row), 1), c.sampleSize) << "n = " << c.n;
    // The reference number doubles as the table column, 6 being the .05 level; column 1 holds the
    // sample size.
    EXPECT_EQ(CriticalValueFor(table, row, c.n, 6), table(static_cast<int>(row), 6)) << "n = " << c.n;
  }
  SingleMatrix table;
  FillNormalityTable(table, 500);
  EXPECT_EQ(CriticalValueFor(table, 1, 500, 6), 0.987f);  // beyond 100 the last row, whatever the nearest
  // Columns 2 to 15 hold the levels, so 16 is refused even where the sample size alone decides the
  // row.
  EXPECT_THROW(CriticalValueFor(table, 1, 500, 16), std::invalid_argument);
}

struct MenuRun {
  AnalysisState state;
  std::string screenAtFirstPrompt;
  std::string finalScreen;
};

MenuRun selectWithAnswers(float n, const std::string& answers) {
  MenuRun run;
  std::istringstream in(answers);
  std::ostringstream out;
  StreamTerminal terminal(in, out);
  // The callback captures run by reference and may fire at several prompts; the test for an empty
  // string keeps the first screen only.
  terminal.onWait = [&](const Screen& screen) {
    if (run.screenAtFirstPrompt.empty()) run.screenAtFirstPrompt = screen.text();
  };
  Console console(terminal, [] { return 0.0f; });
  console.locate(12, 1);
  // This text must be missing from the first captured screen, which shows that the menu clears the
  // screen before drawing.
  console.print("left over from the sorts");
  SelectCriticalR(run.state, console, n);
  run.finalScreen = console.screen().text();
  return run;
}

TEST(SelectCriticalR, MenuOnAClearedScreen) {
  const MenuRun run = selectWithAnswers(5, "6\n");
  EXPECT_EQ(run.screenAtFirstPrompt,
            "Probability levels available for normality check (.05 often used):\n"
            "Reference no: 2    3   4    5   6   7   8   9  10  11  12   13  14   15\n"
            "Prob:         0 .005 .01 .025 .05 .10 .25 .50 .75 .90 .95 .975 .99 .995\n"
            "\n"
            "Enter the reference no. for the probability level you select:" +
                std::string(21, '\n'));
  // Rows begin at sample size 3, so n = 5 is found in row 3.
  EXPECT_EQ(run.state.NearestTableRow, 3);
  EXPECT_EQ(run.state.NormalityLevelChoice, 6);
  EXPECT_EQ(run.state.CriticalR, 0.879f);  // n = 5 at the .05 level
}

TEST(SelectCriticalR, ReferenceNumberRoundsHalfToEven) {
  struct Case {
    const char* answer;
    float criticalR;  // row for sample size 3
  };
  // 7.5 and 8.5 both round to 8 and give the same value. Rounding comes before the range check, so
  // 1.5 is accepted as 2 and 15.4 as 15.
  const std::vector<Case> cases = {{"6", 0.879f}, {"7.5", 0.924f}, {"8.5", 0.924f}, {"1.5", 0.866f},
                                   {"2", 0.866f}, {"15.4", 1.0f},  {"3", 0.867f}};
  for (const Case& c : cases)
    EXPECT_EQ(selectWithAnswers(3, std::string(c.answer) + "\n").state.CriticalR, c.criticalR) << c.answer;
}

TEST(SelectCriticalR, RefusesNumbersThatNameNoLevel) {
  // The six refused answers are 1, 16, the empty line, 1E30, −3 and 15.5, which rounds to 16. The
  // prompt repeats until 7 is accepted.
  const MenuRun run = selectWithAnswers(3, "1\n16\n\n1E30\n-3\n15.5\n7\n");
  EXPECT_EQ(run.state.NormalityLevelChoice, 7);
  EXPECT_EQ(run.state.CriticalR, 0.891f);
  std::size_t refusals = 0;
  // Advancing by one character after a match keeps find from returning the same message again.
  for (std::size_t at = 0;
       (at = run.finalScreen.find("Please enter a reference no. from 2 to 15.", at)) != std::string::npos; ++at)
    ++refusals;
  EXPECT_EQ(refusals, 6u);
}

// --- Classification and the whole stage -------------------------------------------------

TEST(ClassifyNormality, EqualToTheCriticalValueIsNormal) {
  struct Case {
    float r;
    bool noSpread;
    const char* flag;
  };
  const float critical = 0.879f;
  // The flag turns to "Y" strictly below the critical value, so one float step down is enough. A
  // series without spread is "N" even with r = 0, because its flag overrides the comparison.
  const std::vector<Case> cases = {{critical, false, "N"},
                                   {std::nextafter(critical, 0.0f), false, "Y"},
                                   {0.99f, false, "N"},
                                   {0.5f, false, "Y"},
                                   {0.0f, true, "N"}};
  for (const Case& c : cases) {
    AnalysisState state;
    state.CriticalR = critical;
    state.AbsoluteR = c.r;
    state.AbsoluteNoSpread = c.noSpread;
    // The relative series is held at a normal result, so a mix-up between the two series would
    // show in its flag.
    state.RelativeR = 1;
    ClassifyNormality(state);
    EXPECT_EQ(state.AbsoluteNonNormal, c.flag) << c.r;
    EXPECT_EQ(state.RelativeNonNormal, "N");
  }
}

AnalysisState stateWithSeries(const std::vector<float>& absolute, const std::vector<float>& relative) {
  AnalysisState state;
  state.RowCount = static_cast<float>(absolute.size());
  for (SingleArray* a : {&state.AbsoluteErrors, &state.RelativeErrors, &state.WorkErrors, &state.NormalScores})
    a->create(state.RowCount);
  // The absolute series sets the count, so relative must have at least as many values.
  for (std::size_t i = 0; i < absolute.size(); ++i) {
    state.AbsoluteErrors(static_cast<int>(i + 1)) = absolute[i];
    state.RelativeErrors(static_cast<int>(i + 1)) = relative[i];
  }
  return state;
}

TEST(RunNormalityTest, BothSeriesThenTheMenuThenTheFlags) {
  AnalysisState state = stateWithSeries({1, 2, 3, 4, 5}, {0, 0, 0, 0, 10});
  testing::ScriptedTerminal terminal(15, {"6"});
  Console console(terminal);
  console.locate(14, 1);

  RunNormalityTest(state, console);

  // Progress goes on the row below the cursor, which was left on row 14.
  EXPECT_EQ(state.ProgressRow, 15);
  ASSERT_EQ(terminal.progressRows.size(), 10u);  // n redraws per series
  EXPECT_EQ(terminal.progressRows[4].substr(0, 40), "Calculating correlation coefficent ( 5 )");
  EXPECT_EQ(terminal.progressRows[9].substr(0, 40), "Calculating correlation coefficent ( 5 )");
  EXPECT_NEAR(state.AbsoluteR, 0.9983, 5e-5);
  // The mean is 2 and the squared deviations sum to 80, so r is about 11.29/√(80 · 3.02) = 0.726,
  // below 0.879 and hence flagged "Y".
  EXPECT_NEAR(state.RelativeR, 0.7261, 5e-4);
  EXPECT_FALSE(state.AbsoluteNoSpread);
  EXPECT_FALSE(state.RelativeNoSpread);
  EXPECT_EQ(state.CriticalR, 0.879f);
  EXPECT_EQ(state.AbsoluteNonNormal, "N");
  EXPECT_EQ(state.RelativeNonNormal, "Y");
  // WorkErrors and NormalScores are left with the percent errors' run.
  EXPECT_EQ(state.WorkErrors(5), 10);
  EXPECT_EQ(console.screen().rowText(1), "Probability levels available for normality check (.05 often used):");
}

TEST(RunNormalityTest, SeriesWithoutSpreadIsNormal) {
  AnalysisState state = stateWithSeries({2, 2, 2, 2}, {-1, 0, 0, 9});
  // Answer 15 selects the .995 level. The relative series has r of about 9.98/√(66 · 2.16) = 0.836
  // and falls short of it, while the constant series passes without a comparison.
  testing::ScriptedTerminal terminal(1, {"15"});
  Console console(terminal);
  RunNormalityTest(state, console);
  EXPECT_TRUE(state.AbsoluteNoSpread);
  EXPECT_EQ(state.AbsoluteR, 1);
  EXPECT_EQ(state.AbsoluteNonNormal, "N");
  EXPECT_FALSE(state.RelativeNoSpread);
  EXPECT_EQ(state.RelativeNonNormal, "Y");
}

TEST(RunNormalityTest, ProgressRowStaysOnTheTextArea) {
  AnalysisState state = stateWithSeries({1, 2, 4}, {1, 2, 4});
  testing::ScriptedTerminal terminal(24, {"6"});
  Console console(terminal);
  console.locate(24, 1);
  RunNormalityTest(state, console);
  // From row 24 the progress line does not move down to 25 as 14 moved to 15; it stays on the
  // cursor's own row.
  EXPECT_EQ(state.ProgressRow, 24);
  ASSERT_EQ(terminal.progressRows.size(), 6u);
  EXPECT_EQ(state.AbsoluteNonNormal, "N");
}

}  // namespace
}  // namespace errscope
