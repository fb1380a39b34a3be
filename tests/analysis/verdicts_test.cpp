// The verdicts, judged once by the analysis: normality against the critical
// value, the method it chooses, and the bias against its half-width.
#include "analysis/verdicts.h"

#include <gtest/gtest.h>

#include <cmath>

namespace errscope {
namespace {

TEST(NormalityVerdict, EqualToTheCriticalValueIsNormal) {
  const double critical = 0.879f;
  EXPECT_EQ(ClassifySeries(critical, critical, false), Normality::Normal);
  EXPECT_EQ(ClassifySeries(std::nextafter(0.879f, 0.0f), critical, false), Normality::NonNormal);
  EXPECT_EQ(ClassifySeries(0.5, critical, true), Normality::NoSpread);
  EXPECT_EQ(MethodFor(Normality::Normal), AccuracyMethod::NormalTheory);
  EXPECT_EQ(MethodFor(Normality::NoSpread), AccuracyMethod::NormalTheory);
  EXPECT_EQ(MethodFor(Normality::NonNormal), AccuracyMethod::DistributionFree);
  EXPECT_EQ(NonNormalFlag(Normality::NonNormal), "Y");
  EXPECT_EQ(NonNormalFlag(Normality::NoSpread), "N");
}

TEST(BiasVerdict, EqualityIsSignificantZeroNever) {
  struct Case {
    double bias, halfWidth;
    bool significant;
  } cases[] = {{1.9633, 1.9633, true}, {-1.9633, 1.9633, true}, {1.9, 1.9633, false}, {-4, 1.9633, true},
               {0, 0, false},          {0, 1, false},           {1e-30, 0, true},
               // Judged on the values as computed: in double precision these
               // differ where single precision would hold them equal.
               {1.00000001, 1.00000002, false}, {1.00000002, 1.00000001, true}};
  for (const Case& c : cases)
    EXPECT_EQ(BiasIsSignificant(c.bias, c.halfWidth), c.significant) << c.bias << " " << c.halfWidth;
}

}  // namespace
}  // namespace errscope
