#include "stats/error_series.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/fatal_error.h"
#include "support/fatal_message.h"
#include "support/value_types.h"

namespace errscope {
namespace {

using testing::fatalMessageOf;

template <typename T>
class ObservationErrors : public ::testing::Test {};
TYPED_TEST_SUITE(ObservationErrors, testing::ValueTypes, testing::ValueTypeNames);

// Whole numbers whose errors are exact in either type.
TYPED_TEST(ObservationErrors, AbsoluteAndPercent) {
  using T = TypeParam;
  struct Case {
    T standard, tested, absolute, percent;
  };
  const std::vector<Case> cases = {{10, 12, -2, -20}, {20, 18, 2, 10}, {50, 50, 0, 0}, {-4, -5, 1, -25}};
  for (const Case& c : cases) {
    const T absolute = AbsoluteError<T>(c.standard, c.tested);
    EXPECT_EQ(absolute, c.absolute) << c.standard << " vs " << c.tested;
    EXPECT_EQ(PercentError<T>(absolute, c.standard), c.percent) << c.standard << " vs " << c.tested;
  }
  // 0 / −5 is −0: the sign that the sort's exchange of equal values shows.
  EXPECT_TRUE(std::signbit(PercentError<T>(AbsoluteError<T>(-5, -5), -5)));
  // (2 / 3) × 100, carried in extended precision and stored once: 200/3 rounded to T.
  EXPECT_NEAR(PercentError<T>(AbsoluteError<T>(3, 1), 3), 200.0 / 3, testing::RoundingToleranceAt<T>(200.0 / 3));
}

// The single-precision bits: the quotient of the stored error is carried in
// extended precision and multiplied by 100 before it is stored.
TEST(ObservationErrors, PercentOfTheStoredErrorInSinglePrecision) {
  // 66.666664 (0x1.0aaaaap+6) is the single nearest 200/3: it lies 2.5e-6
  // below, and half a unit in the last place there is 3.8e-6.
  EXPECT_EQ(PercentError<float>(AbsoluteError<float>(3, 1), 3), 66.666664f);
  // Division first: (e / 5) × 100 rounds to 0x1.ce38e2p+5, where
  // (e × 100) / 5 would give 0x1.ce38e4p+5.
  const float absolute = AbsoluteError<float>(5, 0x1.0e38e4p+1f);
  EXPECT_EQ(absolute, 0x1.71c71cp+1f);
  EXPECT_EQ(PercentError<float>(absolute, 5), 0x1.ce38e2p+5f);
}

TYPED_TEST(ObservationErrors, FatalErrors) {
  using T = TypeParam;
  constexpr T max = std::numeric_limits<T>::max();
  EXPECT_EQ(fatalMessageOf([] { PercentError<T>(AbsoluteError<T>(0, 5), 0); }), msg::DivisionByZero);
  EXPECT_EQ(fatalMessageOf([] { PercentError<T>(AbsoluteError<T>(0, 0), 0); }), msg::Overflow);
  EXPECT_EQ(fatalMessageOf([=] { AbsoluteError<T>(max, -max); }), msg::Overflow);
  EXPECT_EQ(fatalMessageOf([=] { PercentError<T>(max / 2, T(0.25)); }), msg::Overflow);  // 200 × max
}

}  // namespace
}  // namespace errscope
