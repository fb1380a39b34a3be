// The two-sided probability level, run in-process: the tail probability and
// degrees of freedom it leaves for the accuracy stages.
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
    AskTwoSidedLevel(f.state, f.console);
    EXPECT_EQ(f.state.TailProbability, c.tail);
    EXPECT_EQ(f.state.DegreesOfFreedom, 30);
    EXPECT_EQ(f.state.Answer, c.answer);
    EXPECT_EQ(f.terminal.waits.size(), 1u);
  }
}

TEST(AskTwoSidedLevel, LevelOfOneOrMoreIsAskedAgain) {
  StageFixture f("1\n2.5\n.1\n");
  f.state.RowCount = 6;
  AskTwoSidedLevel(f.state, f.console);
  EXPECT_EQ(f.state.TailProbability, 0.05f);
  EXPECT_EQ(f.state.DegreesOfFreedom, 5);
  EXPECT_EQ(f.state.Answer, ".1");
  EXPECT_EQ(f.row(1), "");
  EXPECT_EQ(f.row(2), "ENTER THE TWO-SIDED PROBABILITY LEVEL (DEFAULT=.05) --> ? 1");
  EXPECT_EQ(f.row(3), "The level must be below 1.");
  EXPECT_EQ(f.row(5), "The level must be below 1.");
  EXPECT_EQ(f.row(6), "ENTER THE TWO-SIDED PROBABILITY LEVEL (DEFAULT=.05) --> ? .1");
}

TEST(AskTwoSidedLevel, LevelBeyondTheNumberRangeIsOverflow) {
  StageFixture f("1E400\n");
  f.state.RowCount = 6;
  EXPECT_EQ(fatalMessageOf([&] { AskTwoSidedLevel(f.state, f.console); }), msg::Overflow);
}

}  // namespace
}  // namespace errscope
