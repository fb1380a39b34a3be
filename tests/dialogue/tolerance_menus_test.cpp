// The tolerance stage: the table loaded with its progress line, the two
// menus, and the factor it sets for the sample size.  The factors checked
// are the published ones of the two-sided normal tolerance table.
#include "dialogue/tolerance_menus.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/golden.h"
#include "support/stage_fixture.h"
#include "tables/tolerance_table.h"

namespace errscope {
namespace {

using testing::StageFixture;

// The state the stage leaves for n observations with the two reference
// numbers typed.
AnalysisState SelectFor(float n, int confidence, int proportion) {
  StageFixture f(std::to_string(confidence) + "\n" + std::to_string(proportion) + "\n");
  f.state.RowCount = n;
  testing::beginResult(f.state);
  SelectToleranceFactor(f.state, f.console);
  return f.state;
}

// The stage run for n observations on a fixture.
void SelectToleranceFactorFor(StageFixture& f, float n) {
  f.state.RowCount = n;
  testing::beginResult(f.state);
  SelectToleranceFactor(f.state, f.console);
}

TEST(SelectToleranceFactor, FactorsForSampleSizes) {
  struct Case {
    float n;
    int confidence, proportion;
    float factor;
  };
  const std::vector<Case> cases = {
      {30, 3, 3, 2.549f},     // .95 / .95, column 14
      {30, 4, 5, 4.768f},     // .99 / .999, column 21
      {2, 3, 3, 37.674f},     // the first row
      {0, 3, 3, 37.674f},     // below the first row: the first row stays the best
      {1, 3, 3, 37.674f},
      {100, 1, 1, 1.218f},    // .75 / .75, column 2
      {1000, 2, 4, 2.654f},   // .90 / .99, the last tabled sample size
      {1001, 1, 3, 1.960f},   // beyond 1000: the limit row
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "n = " << c.n << ", choices " << c.confidence << "/" << c.proportion);
    const AnalysisState state = SelectFor(c.n, c.confidence, c.proportion);
    EXPECT_EQ(state.Result.toleranceFactor, c.factor);
    EXPECT_EQ(state.ToleranceConfidenceChoice, c.confidence);
    EXPECT_EQ(state.ToleranceProportionChoice, c.proportion);
  }
}

// No interpolation: the row of the nearest tabled sample size, the smaller
// one on a tie, and its factor.
TEST(SelectToleranceFactor, NearestRowKeepsTheSmallerSampleOnATie) {
  struct Case {
    float n;
    float tabledSize;
    float factor;  // .75 / .75
  };
  const std::vector<Case> cases = {{0, 2, 4.498f},      {1, 2, 4.498f},       {2, 2, 4.498f},
                                   {3, 3, 2.501f},      {30, 30, 1.297f},     {100, 100, 1.218f},
                                   {1000, 1000, 1.169f}, {1001, 1001, 1.150f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "n = " << c.n);
    const AnalysisState state = SelectFor(c.n, 1, 1);
    EXPECT_EQ(BuiltInToleranceRow(static_cast<int>(state.NearestTableRow))[0], c.tabledSize);
    EXPECT_EQ(state.Result.toleranceFactor, c.factor);
  }
  // Between tabled sizes: 103 lies halfway between 102 and 104, 975 halfway
  // between 950 and 1000.
  const std::vector<std::pair<float, float>> between = {{102, 102}, {103, 102}, {107, 106}, {109, 108},
                                                        {182, 180}, {183, 185}, {975, 950}};
  for (const auto& [n, tabledSize] : between) {
    SCOPED_TRACE(::testing::Message() << "n = " << n);
    const AnalysisState state = SelectFor(n, 1, 1);
    const int row = static_cast<int>(state.NearestTableRow);
    EXPECT_EQ(BuiltInToleranceRow(row)[0], tabledSize);
    EXPECT_EQ(state.Result.toleranceFactor, BuiltInToleranceRow(row)[1]);
  }
}

// Every n above 1000 takes the limit row, whose factor for P = .95 is the
// normal quantile 1.960 at every confidence.
TEST(SelectToleranceFactor, LargeSamplesTakeTheLimitRow) {
  for (const float n : {1001.0f, 1024.0f, 1500.0f, 5460.0f, 32767.0f})
    for (int confidence = 1; confidence <= ToleranceConfidenceLevels; ++confidence)
      EXPECT_EQ(SelectFor(n, confidence, 3).Result.toleranceFactor, 1.960f) << "n = " << n << ", confidence " << confidence;
}

TEST(SelectToleranceFactor, ProgressLineShowsThePercentageLoaded) {
  StageFixture f("3\n3\n");
  SelectToleranceFactorFor(f, 30);
  ASSERT_EQ(f.terminal.progressRows.size(), static_cast<std::size_t>(ToleranceRowCount));
  EXPECT_EQ(f.terminal.progressRows[0], "        Completed:   0.52%");
  EXPECT_EQ(f.terminal.progressRows[96], "        Completed:  50.00%");
  EXPECT_EQ(f.terminal.progressRows[193], "        Completed: 100.00%");
}

TEST(SelectToleranceFactor, SetsTheChoicesTheRowAndTheFactor) {
  StageFixture f("4\n5\n");
  f.state.NearestTableRow = 7;  // left over from the normality table
  SelectToleranceFactorFor(f, 30);
  EXPECT_EQ(f.state.ToleranceConfidenceChoice, 4);
  EXPECT_EQ(f.state.ToleranceProportionChoice, 5);
  EXPECT_EQ(f.state.NearestTableRow, 29.0f);
  EXPECT_EQ(f.state.Result.toleranceFactor, 4.768f);
  EXPECT_EQ(f.row(1), "*** PLEASE WAIT ***");
  EXPECT_EQ(f.row(2), "");
  EXPECT_EQ(f.console.row(), 3);
}

TEST(SelectToleranceFactor, LargeSampleUsesTheLimitRow) {
  StageFixture f("1\n3\n");
  SelectToleranceFactorFor(f, 5460);
  EXPECT_EQ(f.state.Result.toleranceFactor, 1.960f);
}

TEST(SelectToleranceFactor, MenusRefuseNumbersOutsideTheirRange) {
  // 7 is no confidence reference no., 2.5 reads as 2; 6 is no proportion number.
  StageFixture f("7\n2.5\n6\n3\n");
  SelectToleranceFactorFor(f, 30);
  EXPECT_EQ(f.state.ToleranceConfidenceChoice, 2);
  EXPECT_EQ(f.state.ToleranceProportionChoice, 3);
  EXPECT_EQ(f.state.Result.toleranceFactor, 2.413f);
  ASSERT_EQ(f.terminal.waits.size(), 4u);
  testing::expectGoldenFile(f.terminal.waits.back(), "dialogue/golden/tolerance_menus.txt");
}

TEST(SelectToleranceFactor, AnswerThatIsNoNumberIsRedoneFromStart) {
  StageFixture f("x\n3\n3\n");
  SelectToleranceFactorFor(f, 30);
  ASSERT_EQ(f.terminal.waits.size(), 3u);
  EXPECT_NE(f.terminal.waits[1].find("\nRedo from start\nEnter the reference no. for the probability level"),
            std::string::npos);
  EXPECT_EQ(f.state.Result.toleranceFactor, 2.549f);
}

}  // namespace
}  // namespace errscope
