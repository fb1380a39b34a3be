#include "stats/normal_quantile.h"

#include <gtest/gtest.h>

#include <boost/math/distributions/normal.hpp>

namespace errscope {
namespace {

TEST(NormalQuantile, WithinTheApproximationsErrorBound) {
  const boost::math::normal standard;
  for (double q = 1e-6; q <= 0.5; q *= 1.07) {
    const auto qf = static_cast<float>(q);
    const double exact = boost::math::quantile(boost::math::complement(standard, static_cast<double>(qf)));
    EXPECT_NEAR(NormalQuantile(qf), exact, 4.5e-4 + 1e-6 * exact) << "q = " << qf;
  }
  EXPECT_NEAR(NormalQuantile(0.025f), 1.9604, 5e-5);
}

TEST(NormalQuantile, LeavesAResidueAtOneHalf) {
  const float atHalf = NormalQuantile(0.5f);
  EXPECT_LT(atHalf, 0.0f);
  EXPECT_NEAR(atHalf, -1.1e-7, 0.05e-7);
}

}  // namespace
}  // namespace errscope
