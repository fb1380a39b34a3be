// The rules both faces keep: which two-sided levels an analysis takes and
// what they give, and when the t value loses accuracy.
#include "analysis/rules.h"

#include <gtest/gtest.h>

#include <cmath>

namespace errscope {
namespace {

// The flags travel beside the value: a level too large to represent arrives as 0 with overflow
// set. Near 1, floats just below .5 lie about 3e-8 apart, so half of 0.99999999, only 5e-9 short
// of .5, rounds to .5 and is refused, while half of 0.9999999, 5e-8 short, stays below it.
TEST(TwoSidedLevel, JudgedByItsHalfInSinglePrecision) {
  struct Case {
    const char* name;
    double level;
    bool negative, overflow;
    LevelJudgement judgement;
  } cases[] = {
      {"zero keeps the default", 0, false, false, LevelJudgement::Default},
      {"a negative level keeps the default", -0.05, true, false, LevelJudgement::Default},
      {"minus zero keeps the default", -0.0, true, false, LevelJudgement::Default},
      {"a negative level beyond the range keeps the default", 0, true, true, LevelJudgement::Default},
      {"a level beyond the range", 0, false, true, LevelJudgement::Refused},
      {"a level of 1", 1, false, false, LevelJudgement::Refused},
      {"a level above 1", 2.5, false, false, LevelJudgement::Refused},
      {"a half that underflows to 0", 1e-50, false, false, LevelJudgement::Refused},
      {"a half that rounds to .5", 0.99999999, false, false, LevelJudgement::Refused},
      {"a subnormal half", 2e-45, false, false, LevelJudgement::Accepted},
      {"the common level", 0.05, false, false, LevelJudgement::Accepted},
      {"just below 1", 0.9999999, false, false, LevelJudgement::Accepted},
  };
  // The sign outranks the overflow: with both flags set the default is kept, with overflow alone
  // the level is refused.
  for (const Case& c : cases) EXPECT_EQ(JudgeTwoSidedLevel(c.level, c.negative, c.overflow), c.judgement) << c.name;
}

TEST(TwoSidedLevel, TailIsHalfTheLevelInTheValueType) {
  EXPECT_EQ(TailProbabilityOf<float>(0.1), 0.05f);
  EXPECT_EQ(TailProbabilityOf<double>(0.1), 0.05);
  // Half of 2e-45 is 1e-45, which rounds to the smallest float subnormal, about 1.4e-45, rather
  // than to 0.
  EXPECT_EQ(TailProbabilityOf<float>(2e-45), 0x1p-149f);
  // Zero and negative levels fall back to the default level .05, hence a tail of .025.
  EXPECT_EQ(TailProbabilityOf<float>(0), 0.025f);
  EXPECT_EQ(TailProbabilityOf<double>(-1), 0.025);
}

// Checks both sides of the limit: 5 still counts as low, 6 does not.
TEST(LowDegreesOfFreedom, FiveOrFewer) {
  EXPECT_TRUE(LowDegreesOfFreedom(2));
  EXPECT_TRUE(LowDegreesOfFreedom(5));
  EXPECT_FALSE(LowDegreesOfFreedom(6));
  EXPECT_FALSE(LowDegreesOfFreedom(30));
}

}  // namespace
}  // namespace errscope
