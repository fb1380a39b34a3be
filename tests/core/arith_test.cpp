// Checked single-precision arithmetic: one rounding to single when a value
// is stored, and fatal errors instead of infinities and NaNs.
#include "core/arith.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "support/fatal_message.h"

namespace errscope {
namespace {

using testing::fatalMessageOf;

// 1 + 2^-24 is the midpoint between 1 and the next single: it ties to even,
// while anything above it, however little, rounds up.  An intermediate
// rounded to double first would lose the 2^-60.
TEST(Store, RoundsOnceFromExtendedPrecision) {
  EXPECT_EQ(Store(1 + 0x1p-24L), 1.0f);
  EXPECT_EQ(Store(1 + 0x1p-24L + 0x1p-60L), 1 + 0x1p-23f);
  EXPECT_EQ(Store(0.1L), 0.1f);
}

TEST(Store, TooLargeIsOverflowTooSmallIsQuietlyZero) {
  EXPECT_EQ(fatalMessageOf([] { Store(3.5e38L); }), msg::Overflow);
  EXPECT_EQ(fatalMessageOf([] { Store(-3.5e38L); }), msg::Overflow);
  EXPECT_EQ(fatalMessageOf([] { Store(std::numeric_limits<Ext>::quiet_NaN()); }), msg::Overflow);
  EXPECT_EQ(Store(3.4028234e38L), std::numeric_limits<float>::max());
  EXPECT_EQ(Store(1e-50L), 0.0f);
  EXPECT_EQ(Store(1e-40L), 1e-40f);  // a subnormal
}

TEST(CheckedOperations, FatalErrorsOutsideTheirDomain) {
  EXPECT_EQ(fatalMessageOf([] { Divide(1, 0); }), msg::DivisionByZero);
  EXPECT_EQ(fatalMessageOf([] { Divide(-1, 0); }), msg::DivisionByZero);
  EXPECT_EQ(fatalMessageOf([] { Divide(0, 0); }), msg::Overflow);
  EXPECT_EQ(fatalMessageOf([] { SquareRoot(-1e-30L); }), msg::IllegalFunctionCall);
  EXPECT_EQ(fatalMessageOf([] { Logarithm(0); }), msg::IllegalFunctionCall);
  EXPECT_EQ(fatalMessageOf([] { Logarithm(-1); }), msg::IllegalFunctionCall);
  EXPECT_EQ(fatalMessageOf([] { Power(-8, 1.0L / 3); }), msg::IllegalFunctionCall);
  EXPECT_EQ(fatalMessageOf([] { Power(0, -1); }), msg::IllegalFunctionCall);
  EXPECT_EQ(fatalMessageOf([] { Power(10, 5000); }), msg::Overflow);
  EXPECT_EQ(Divide(1, 4), 0.25L);
  EXPECT_EQ(SquareRoot(0), 0);
}

// Whole exponents by repeated multiplication: small powers are exact.
TEST(CheckedOperations, WholePowersAreExact) {
  EXPECT_EQ(Power(-2, 3), -8);
  EXPECT_EQ(Power(3, 4), 81);
  EXPECT_EQ(Power(2, -2), 0.25L);
  EXPECT_EQ(Power(1.1L, 2), 1.1L * 1.1L);
  EXPECT_EQ(Power(0, 0), 1);
}

// Array bounds, indexes and whole-number variables: halves to even, and
// "Overflow" outside the 16-bit range.
TEST(ToWhole16, HalvesToEvenWithinSixteenBits) {
  struct Case {
    Ext x;
    int whole;
  };
  const std::vector<Case> cases = {{2.5L, 2},        {3.5L, 4},          {-2.5L, -2},      {2.51L, 3},
                                   {-0.5L, 0},       {32767.4L, 32767},  {-32768.5L, -32768}};
  for (const Case& c : cases) EXPECT_EQ(ToWhole16(c.x), c.whole) << static_cast<double>(c.x);
  for (const Ext x : {32767.5L, -32769.0L, 1e10L, std::numeric_limits<Ext>::quiet_NaN()})
    EXPECT_EQ(fatalMessageOf([x] { ToWhole16(x); }), msg::Overflow) << static_cast<double>(x);
}

}  // namespace
}  // namespace errscope
