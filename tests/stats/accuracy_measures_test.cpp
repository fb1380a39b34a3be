#include "stats/accuracy_measures.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/value_types.h"

namespace errscope {
namespace {

using testing::ToleranceAt;

template <typename T>
class DerivedMeasures : public ::testing::Test {};
TYPED_TEST_SUITE(DerivedMeasures, testing::ValueTypes, testing::ValueTypeNames);

// b² + s², not the mean of the squared errors: the five errors −1 … 3 have
// b = 1 and s = √2.5 by normal theory (3.5), s = 1.6469893415073235 by the
// jackknife (1 + s² = 3.7125738910387269, mpmath at 50 digits).
TYPED_TEST(DerivedMeasures, MeanSquareErrorIsSquaredBiasPlusSquaredDeviation) {
  using T = TypeParam;
  const T normalTheory = std::sqrt(T(2.5)), jackknife = T(1.6469893415073235);
  const struct {
    T bias, stdDev;
    double meanSquareError;
  } cases[] = {{1, normalTheory, 3.5}, {-1, normalTheory, 3.5}, {1, jackknife, 3.7125738910387269},
               {-3, 4, 25},          {0, 0, 0}};
  for (const auto& c : cases)
    EXPECT_NEAR(MeanSquareError<T>(c.bias, c.stdDev), c.meanSquareError, ToleranceAt<T>(c.meanSquareError))
        << c.bias << ", " << c.stdDev;
}

// s · K: √2.5 · 2.536 = 4.0097680730935050 (mpmath at 50 digits).
TYPED_TEST(DerivedMeasures, ToleranceHalfWidthIsDeviationTimesFactor) {
  using T = TypeParam;
  EXPECT_NEAR(ToleranceHalfWidth<T>(std::sqrt(T(2.5)), T(2.536)), 4.0097680730935050, ToleranceAt<T>(4.0097680730935050));
  EXPECT_EQ(ToleranceHalfWidth<T>(0, T(2.536)), 0);
}

}  // namespace
}  // namespace errscope
