#include "stats/t_quantile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "support/case_names.h"

namespace errscope {
namespace {

using testing::caseName;

struct TCase {
  float p;
  float nu;
  double t;  // to three decimals
};

class StudentT : public ::testing::TestWithParam<TCase> {};

TEST_P(StudentT, MatchesCornishFisherValue) {
  EXPECT_NEAR(StudentTQuantile(GetParam().p, GetParam().nu), GetParam().t, 0.0005);
}

// Small nu exercises every correction term (g4/nu⁴ weighs most at nu = 1);
// large nu approaches the normal quantile 1.9604.
INSTANTIATE_TEST_SUITE_P(
    TailAndDegrees, StudentT,
    ::testing::Values(TCase{0.025f, 1, 11.310}, TCase{0.025f, 2, 4.273}, TCase{0.025f, 5, 2.571},
                      TCase{0.025f, 10, 2.229}, TCase{0.025f, 30, 2.043}, TCase{0.025f, 1000, 1.963},
                      TCase{0.05f, 10, 1.813}, TCase{0.005f, 10, 3.170}, TCase{0.975f, 10, -2.229}),
    [](const ::testing::TestParamInfo<TCase>& tc) {
      return "p_" + caseName(tc.param.p) + "_nu_" + caseName(tc.param.nu);
    });

TEST(StudentT, UpperHalfIsReflectionOfLowerHalf) {
  for (float nu : {1.0f, 4.0f, 10.0f, 1000.0f}) {
    const float lower = StudentTQuantile(0.025f, nu);
    // Equal up to the rounding of 1 − p in single precision.
    EXPECT_NEAR(StudentTQuantile(0.975f, nu), -lower, 2e-6 * lower) << "nu = " << nu;
  }
}

TEST(StudentT, HalfTakesDirectBranchAndKeepsResidue) {
  for (float nu : {1.0f, 2.0f, 10.0f, 1000.0f}) {
    const float t = StudentTQuantile(0.5f, nu);
    EXPECT_LT(std::fabs(t), 1e-6f) << "nu = " << nu;
    // The normal approximation leaves about −1.1e-7 at q = 0.5; the reflected
    // branch would have flipped it positive.
    EXPECT_LT(t, 0.0f) << "nu = " << nu;
  }
}

TEST(StudentT, RefusesProbabilityOrDegreesWithoutMeaning) {
  EXPECT_DEATH(StudentTQuantile(0.0f, 10), "internal error");
  EXPECT_DEATH(StudentTQuantile(1.0f, 10), "internal error");
  EXPECT_DEATH(StudentTQuantile(-0.1f, 10), "internal error");
  EXPECT_DEATH(StudentTQuantile(0.025f, 0), "internal error");
}

}  // namespace
}  // namespace errscope
