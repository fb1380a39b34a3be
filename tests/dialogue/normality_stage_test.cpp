// The normality stage: the correlation coefficient of each sorted series with
// its progress line, the normality table and its level menu, and the flags.
#include "dialogue/normality_stage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/stage_fixture.h"
#include "tables/normality_table.h"

namespace errscope {
namespace {

using testing::StageFixture;

// --- Correlation with its progress line ----------------------------------------------

TEST(ComputeNormalityCorrelation, ProgressLineRewrittenInPlaceThenErased) {
  StageFixture f;
  // The series has mean 1, so its squared deviations are 1, 0 and 1. The progress line shows their
  // running sum: 1, 1, 2.
  f.putWorkErrors({0, 1, 2});
  f.state.ProgressRow = 7;
  f.terminal.progressRow = 7;
  f.console.locate(7, 1);
  f.console.print(std::string(79, 'X'));  // the line is not cleared between elements

  // The scores come first because the correlation pairs each element of WorkErrors with the
  // element of NormalScores at the same index.
  ComputeNormalScores(f.state);
  ComputeNormalityCorrelation(f.state, f.console, f.state.Result.absolute);
  EXPECT_FALSE(f.state.Result.absolute.noSpread);

  // The text is 45 characters long, so 34 of the 79 X's survive to its right. They show that a
  // redraw overwrites the row from column 1 and does not clear it.
  const std::string first = "Calculating correlation coefficent ( 1 ):  1 ";
  EXPECT_EQ(f.terminal.progressRows,
            (std::vector<std::string>{first + std::string(79 - first.size(), 'X'),
                                      "Calculating correlation coefficent ( 2 ):  1 " + std::string(34, 'X'),
                                      "Calculating correlation coefficent ( 3 ):  2 " + std::string(34, 'X')}));
  // Only after the last element is the row blanked, X's included, and the cursor left at the start
  // of the next row.
  EXPECT_EQ(f.row(7), "");
  EXPECT_EQ(f.console.row(), 8);
  EXPECT_EQ(f.console.screen().col(), 1);
  // Evenly spaced errors lie on a straight line against the scores −0.8191, 0, 0.8191, so r is 1
  // up to single-precision rounding.
  EXPECT_NEAR(f.state.Result.absolute.r, 1, 1e-6);
  EXPECT_NEAR(f.state.NormalScores(1), -0.8191, 5e-5);
  EXPECT_EQ(f.state.NormalScores(2), 0);
  EXPECT_NEAR(f.state.NormalScores(3), 0.8191, 5e-5);
}

TEST(ComputeNormalityCorrelation, NumbersInTheProgressLine) {
  StageFixture f;
  f.putWorkErrors({-0.5f, 0.25f, 0.25f, 10});
  f.state.ProgressRow = 3;
  f.terminal.progressRow = 3;
  ComputeNormalScores(f.state);
  ComputeNormalityCorrelation(f.state, f.console, f.state.Result.percent);
  // Mean 2.5: squared deviations 9, 5.0625, 5.0625, 56.25.
  ASSERT_EQ(f.terminal.progressRows.size(), 4u);
  // The row starts blank here, so nothing follows the number. The values are running sums: 9, then
  // 9 + 5.0625 = 14.0625, and after all four 75.375.
  EXPECT_EQ(f.terminal.progressRows[0], "Calculating correlation coefficent ( 1 ):  9");
  EXPECT_EQ(f.terminal.progressRows[1], "Calculating correlation coefficent ( 2 ):  14.0625");
  EXPECT_EQ(f.terminal.progressRows[3], "Calculating correlation coefficent ( 4 ):  75.375");
}

// --- The table and its level menu -------------------------------------------------

// The working table is filled afresh, from the first built-in row, for the
// RowCount of each run.
TEST(SelectCriticalR, FillsTheWorkingTableForTheRowCount) {
  // Each of the two SelectCriticalR calls takes one answer from this input.
  StageFixture f("6\n6\n");
  f.state.RowCount = 60;
  testing::beginResult(f.state);
  SelectCriticalR(f.state, f.console);
  // A reference, not a copy: the checks after the second call read the refilled table through it.
  const SingleMatrix& t = f.state.NormalityTable;
  EXPECT_EQ(t.rowUpper(), 58);
  EXPECT_EQ(t.colUpper(), 17);
  // The distance column holds the absolute difference between RowCount and the row's sample size.
  // For 60 observations row 50 is an exact match, and row 58, the entry for 100, is 40 away.
  EXPECT_EQ(t(49, NormalityDistanceColumn), 5);
  EXPECT_EQ(t(50, NormalityDistanceColumn), 0);
  EXPECT_EQ(t(58, NormalityDistanceColumn), 40);
  // The reference number typed at the menu is also the table column, so column 6 holds the .05
  // level.
  EXPECT_EQ(t(1, 6), 0.879f);
  EXPECT_EQ(t(58, 6), 0.987f);

  // The same state is used again with a smaller count, so distances left from 60 observations
  // would show up here. Row 1 is now the exact match and row 2 is 1 away.
  f.state.RowCount = 3;
  testing::beginResult(f.state);
  SelectCriticalR(f.state, f.console);
  EXPECT_EQ(t(1, NormalityDistanceColumn), 0);
  EXPECT_EQ(t(2, NormalityDistanceColumn), 1);
  // Rows keep the built-in order whatever their distance. The matrix counts columns from 1 and the
  // built-in row from 0, hence col - 1.
  for (int j = 1; j <= NormalityRowCount; ++j) {
    EXPECT_EQ(t(j, NormalityRowNumberColumn), static_cast<float>(j));
    for (int col = 1; col <= NormalityRowWidth; ++col)
      EXPECT_EQ(t(j, col), BuiltInNormalityRow(j)[static_cast<std::size_t>(col - 1)]);
  }
  // Row 0 and column 0 exist in the matrix but carry no data, and filling the table must leave
  // them at zero.
  for (int col = 0; col <= 17; ++col) EXPECT_EQ(t(0, col), 0) << "row 0, column " << col;
  for (int j = 0; j <= 58; ++j) EXPECT_EQ(t(j, 0), 0) << "row " << j << ", column 0";
}

// The level menu for n observations, over a screen still showing the sorts.
void SelectCriticalRFor(StageFixture& f, float n) {
  f.state.RowCount = n;
  testing::beginResult(f.state);
  // The marker sits well below the menu's five lines, so it would stay visible if the screen were
  // not cleared first.
  f.console.locate(12, 1);
  f.console.print("left over from the sorts");
  SelectCriticalR(f.state, f.console);
}

TEST(SelectCriticalR, MenuOnAClearedScreen) {
  StageFixture f("6\n");
  SelectCriticalRFor(f, 5);
  ASSERT_FALSE(f.terminal.waits.empty());
  // The first wait holds the screen as it stood when input was asked for. Four line ends in the
  // text and 21 after it make 25 rows, which leaves no room for the marker on row 12.
  EXPECT_EQ(f.terminal.waits.front(),
            "Probability levels available for normality check (.05 often used):\n"
            "Reference no: 2    3   4    5   6   7   8   9  10  11  12   13  14   15\n"
            "Prob:         0 .005 .01 .025 .05 .10 .25 .50 .75 .90 .95 .975 .99 .995\n"
            "\n"
            "Enter the reference no. for the probability level you select:" +
                std::string(21, '\n'));
  // The row is checked on its own because the .05 value is 0.879 for 3 observations as well as for
  // 5, so criticalR alone could not tell row 1 from row 3.
  EXPECT_EQ(f.state.NearestTableRow, 3);
  EXPECT_EQ(f.state.NormalityLevelChoice, 6);
  EXPECT_EQ(f.state.Result.criticalR, 0.879f);  // n = 5 at the .05 level
}

TEST(SelectCriticalR, ReferenceNumberRoundsHalfToEven) {
  struct Case {
    const char* answer;
    float criticalR;  // row for sample size 3
  };
  // Both 7.5 and 8.5 become 8, and 15.4 becomes 15. Rounding precedes the range check, so 1.5 is
  // accepted as 2.
  const std::vector<Case> cases = {{"6", 0.879f}, {"7.5", 0.924f}, {"8.5", 0.924f}, {"1.5", 0.866f},
                                   {"2", 0.866f}, {"15.4", 1.0f},  {"3", 0.867f}};
  for (const Case& c : cases) {
    StageFixture f(std::string(c.answer) + "\n");
    SelectCriticalRFor(f, 3);
    EXPECT_EQ(f.state.Result.criticalR, c.criticalR) << c.answer;
  }
}

TEST(SelectCriticalR, RefusesNumbersThatNameNoLevel) {
  // Six answers are refused before 7 is taken. The empty line has no default here, and 15.5 rounds
  // to the even 16, just past the last level.
  StageFixture f("1\n16\n\n1E30\n-3\n15.5\n7\n");
  SelectCriticalRFor(f, 3);
  EXPECT_EQ(f.state.NormalityLevelChoice, 7);
  EXPECT_EQ(f.state.Result.criticalR, 0.891f);
  const std::string screen = f.screenText();
  std::size_t refusals = 0;
  // The search resumes one character after each hit, so every refusal still on the screen is
  // counted once.
  for (std::size_t at = 0; (at = screen.find("Please enter a reference no. from 2 to 15.", at)) != std::string::npos; ++at)
    ++refusals;
  EXPECT_EQ(refusals, 6u);
}

// --- Classification and the whole stage -------------------------------------------------

TEST(ClassifyNormality, EqualToTheCriticalValueIsNormal) {
  struct Case {
    float r;
    bool noSpread;
    const char* flag;
    Normality normality;
  };
  const float critical = 0.879f;
  // The second case is the largest float below the critical value, which pins the boundary to a
  // single step. In the last case r = 0 would fail the comparison, so noSpread has to decide
  // first.
  const std::vector<Case> cases = {{critical, false, "N", Normality::Normal},
                                   {std::nextafter(critical, 0.0f), false, "Y", Normality::NonNormal},
                                   {0.99f, false, "N", Normality::Normal},
                                   {0.5f, false, "Y", Normality::NonNormal},
                                   {0.0f, true, "N", Normality::NoSpread}};
  for (const Case& c : cases) {
    AnalysisState state;
    state.Result.criticalR = critical;
    state.Result.absolute.r = c.r;
    state.Result.absolute.noSpread = c.noSpread;
    // The percent series stays at r = 1 throughout, so its "N" shows that the absolute verdict
    // does not leak into it.
    state.Result.percent.r = 1;
    ClassifyNormality(state);
    EXPECT_EQ(state.AbsoluteNonNormal, c.flag) << c.r;
    EXPECT_EQ(state.Result.absolute.normality, c.normality) << c.r;
    EXPECT_EQ(state.RelativeNonNormal, "N");
  }
}

TEST(RunNormalityTest, BothSeriesThenTheMenuThenTheFlags) {
  // One answer is enough: the menu is shown once and its critical value serves both series.
  StageFixture f("6\n");
  f.putErrorSeries({1, 2, 3, 4, 5}, {0, 0, 0, 0, 10});
  f.terminal.progressRow = 15;
  // With the cursor on row 14 the stage puts its progress line on row 15, the row the test
  // terminal is set to record.
  f.console.locate(14, 1);

  RunNormalityTest(f.state, f.console);

  EXPECT_EQ(f.state.ProgressRow, 15);
  ASSERT_EQ(f.terminal.progressRows.size(), 10u);  // n redraws per series
  // Redraws 0 to 4 belong to the absolute errors and 5 to 9 to the percent errors, so indexes 4
  // and 9 are the last element of each. The compared prefix is exactly 40 characters.
  EXPECT_EQ(f.terminal.progressRows[4].substr(0, 40), "Calculating correlation coefficent ( 5 )");
  EXPECT_EQ(f.terminal.progressRows[9].substr(0, 40), "Calculating correlation coefficent ( 5 )");
  EXPECT_NEAR(f.state.Result.absolute.r, 0.9983, 5e-5);
  EXPECT_NEAR(f.state.Result.percent.r, 0.7261, 5e-4);
  EXPECT_FALSE(f.state.Result.absolute.noSpread);
  EXPECT_FALSE(f.state.Result.percent.noSpread);
  EXPECT_EQ(f.state.Result.criticalR, 0.879f);
  // Against 0.879, r = 0.9983 passes, while the single outlier pulls the percent series down to
  // 0.7261.
  EXPECT_EQ(f.state.AbsoluteNonNormal, "N");
  EXPECT_EQ(f.state.RelativeNonNormal, "Y");
  // WorkErrors and NormalScores are left with the percent errors' run.
  EXPECT_EQ(f.state.WorkErrors(5), 10);
  EXPECT_EQ(f.row(1), "Probability levels available for normality check (.05 often used):");
}

TEST(RunNormalityTest, SeriesWithoutSpreadIsNormal) {
  // Reference 15 is the .995 level, the highest on the menu. The constant series still counts as
  // normal there, because its spread of zero leaves no correlation to compute and r is set to 1.
  StageFixture f("15\n");
  f.putErrorSeries({2, 2, 2, 2}, {-1, 0, 0, 9});
  RunNormalityTest(f.state, f.console);
  EXPECT_TRUE(f.state.Result.absolute.noSpread);
  EXPECT_EQ(f.state.Result.absolute.r, 1);
  EXPECT_EQ(f.state.AbsoluteNonNormal, "N");
  EXPECT_FALSE(f.state.Result.percent.noSpread);
  EXPECT_EQ(f.state.RelativeNonNormal, "Y");
}

TEST(RunNormalityTest, ProgressRowStaysOnTheTextArea) {
  StageFixture f("6\n");
  f.putErrorSeries({1, 2, 4}, {1, 2, 4});
  f.terminal.progressRow = 24;
  // Row 24 is the last row the progress line may use. Starting there, ProgressRow stays at 24
  // instead of moving one row down as it does from row 14.
  f.console.locate(24, 1);
  RunNormalityTest(f.state, f.console);
  EXPECT_EQ(f.state.ProgressRow, 24);
  ASSERT_EQ(f.terminal.progressRows.size(), 6u);
  // For 1, 2, 4 r is about 0.98, above the 0.879 required of three observations.
  EXPECT_EQ(f.state.AbsoluteNonNormal, "N");
}

}  // namespace
}  // namespace errscope
