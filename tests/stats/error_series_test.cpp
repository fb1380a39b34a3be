#include "stats/error_series.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/fatal_error.h"
#include "support/fatal_message.h"

namespace errscope {
namespace {

using testing::fatalMessageOf;

TEST(ObservationErrors, AbsoluteAndPercent) {
  struct Case {
    float standard, tested, absolute, percent;
  };
  const std::vector<Case> cases = {
      {10, 12, -2, -20},
      {20, 18, 2, 10},
      {50, 50, 0, 0},
      {3, 1, 2, 66.666664f},  // (2 / 3) × 100, the single nearest 200/3
      // Division first: (e / 5) × 100 rounds to 0x1.ce38e2p+5, where
      // (e × 100) / 5 would give 0x1.ce38e4p+5.
      {5, 0x1.0e38e4p+1f, 0x1.71c71cp+1f, 0x1.ce38e2p+5f},
  };
  for (const Case& c : cases) {
    const float absolute = AbsoluteError(c.standard, c.tested);
    EXPECT_EQ(absolute, c.absolute) << c.standard << " vs " << c.tested;
    EXPECT_EQ(PercentError(absolute, c.standard), c.percent) << c.standard << " vs " << c.tested;
  }
  EXPECT_TRUE(std::signbit(PercentError(AbsoluteError(-5, -5), -5)));
}

TEST(ObservationErrors, FatalErrors) {
  EXPECT_EQ(fatalMessageOf([] { PercentError(AbsoluteError(0, 5), 0); }), msg::DivisionByZero);
  EXPECT_EQ(fatalMessageOf([] { PercentError(AbsoluteError(0, 0), 0); }), msg::Overflow);
  EXPECT_EQ(fatalMessageOf([] { AbsoluteError(3e38f, -3e38f); }), msg::Overflow);
  EXPECT_EQ(fatalMessageOf([] { PercentError(1e30f, 1e-10f); }), msg::Overflow);
}

}  // namespace
}  // namespace errscope
