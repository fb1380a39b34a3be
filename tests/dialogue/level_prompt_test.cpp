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
    AskTwoSidedLevel(f.state, f.console);
    EXPECT_EQ(f.state.TailProbability, c.refused ? 0.05f : c.tail);
    EXPECT_EQ(f.state.DegreesOfFreedom, 5);
    EXPECT_EQ(f.row(2), "ENTER THE TWO-SIDED PROBABILITY LEVEL (DEFAULT=.05) --> ? " + std::string(c.answer));
    EXPECT_EQ(f.row(3), c.refused ? "The level must lie between 0 and 1." : "");
    if (c.refused) {
      EXPECT_EQ(f.row(4), "ENTER THE TWO-SIDED PROBABILITY LEVEL (DEFAULT=.05) --> ? .1");
    }
  }
}

}  // namespace
}  // namespace errscope
