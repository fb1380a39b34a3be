// The two-sided probability level, run in-process: the tail probability,
// degrees of freedom and t value it leaves in the result for the accuracy
// stages.
#include "dialogue/level_prompt.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/fatal_error.h"
#include "support/stage_fixture.h"

namespace errscope {
namespace {

using testing::fatalMessageOf;
using testing::StageFixture;

// Half the typed level; the default .05 for no answer, a level of zero or
// less and an answer that is no number; text after the number is ignored.
TEST(AskTwoSidedLevel, TailProbabilityIsHalfTheLevel) {
  struct Case {
    const char* answer;
    float tail;
  };
  const std::vector<Case> cases = {{"", 0.025f},    {".05", 0.025f}, {".10", 0.05f},  {"0", 0.025f},
                                   {"-.05", 0.025f}, {"abc", 0.025f}, {".2xyz", 0.1f}, {"0.99", 0.495f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    StageFixture f(std::string(c.answer) + "\n");
    f.state.RowCount = 31;
    testing::beginResult(f.state);
    AskTwoSidedLevel(f.state, f.console);
    EXPECT_EQ(f.state.Result.tailProbability, c.tail);
    EXPECT_EQ(f.state.Result.degreesOfFreedom, 30);
    EXPECT_EQ(f.state.Answer, c.answer);
    EXPECT_EQ(f.terminal.waits.size(), 1u);
  }
}

// A level is asked again until its half, stored in single precision, lies
// strictly between 0 and .5: a level of 1 or more, one whose half underflows
// to 0, one whose half rounds to .5 and one beyond any number's range are
// refused; a subnormal half is a level like any other.
TEST(AskTwoSidedLevel, LevelsWithoutATailBetweenZeroAndAHalfAreAskedAgain) {
  const struct {
    const char* answer;
    bool refused;
    float tail;  // when accepted
  } cases[] = {
      {"1", true, 0},          {"2.5", true, 0},          {"1e-45", true, 0},      {"1D-50", true, 0},
      {"1e-310", true, 0},     {"0.99999999", true, 0},   {"1E400", true, 0},      {"2e-45", false, 0x1p-149f},
      {"1e-40", false, 5e-41f}, {"0.9999999", false, 0.49999994f}, {"-1E400", false, 0.025f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    StageFixture f(std::string(c.answer) + "\n.1\n");
    f.state.RowCount = 6;
    testing::beginResult(f.state);
    AskTwoSidedLevel(f.state, f.console);
    EXPECT_EQ(f.state.Result.tailProbability, c.refused ? 0.05f : c.tail);
    EXPECT_EQ(f.state.Result.degreesOfFreedom, 5);
    EXPECT_EQ(f.row(2), "ENTER THE TWO-SIDED PROBABILITY LEVEL (DEFAULT=.05) --> ? " + std::string(c.answer));
    EXPECT_EQ(f.row(3), c.refused ? "The level must lie between 0 and 1." : "");
    if (c.refused) {
      EXPECT_EQ(f.row(4), "ENTER THE TWO-SIDED PROBABILITY LEVEL (DEFAULT=.05) --> ? .1");
    }
  }
}

// The t value of the four-term Cornish–Fisher expansion (Abramowitz & Stegun
// 26.7.5, to three decimals) for the typed level and RowCount − 1 degrees of
// freedom; the rows differ in one of the two at a time.
TEST(AskTwoSidedLevel, SetsTheTValueOfTheLevelAndTheDegreesOfFreedom) {
  struct Case {
    const char* answer;
    float rows;
    double t;
  };
  const std::vector<Case> cases = {{".1", 11, 1.813}, {"", 11, 2.229}, {".01", 11, 3.170},
                                   {"", 31, 2.043},   {"", 3, 4.273}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "level " << c.answer << ", rows " << c.rows);
    StageFixture f(std::string(c.answer) + "\n");
    f.state.RowCount = c.rows;
    testing::beginResult(f.state);
    AskTwoSidedLevel(f.state, f.console);
    EXPECT_NEAR(f.state.Result.tValue, c.t, 0.0005);
    EXPECT_EQ(f.state.Result.lowDegreesOfFreedom, c.rows <= 6);
  }
}

}  // namespace
}  // namespace errscope
