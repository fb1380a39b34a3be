#include "stats/accuracy_measures.h"

#include <gtest/gtest.h>

namespace errscope {
namespace {

TEST(BiasVerdict, EqualityIsSignificantZeroNever) {
  struct Case {
    float bias, halfWidth;
    bool significant;
  } cases[] = {{1.9633f, 1.9633f, true}, {-1.9633f, 1.9633f, true}, {1.9f, 1.9633f, false}, {-4, 1.9633f, true},
               {0, 0, false}, {0, 1, false}, {1e-30f, 0, true}};
  for (const Case& c : cases) EXPECT_EQ(BiasIsSignificant(c.bias, c.halfWidth), c.significant) << c.bias << " " << c.halfWidth;
}

}  // namespace
}  // namespace errscope
