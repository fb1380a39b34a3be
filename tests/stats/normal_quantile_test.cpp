#include "stats/normal_quantile.h"

#include <gtest/gtest.h>

#include <type_traits>

#include <boost/math/distributions/normal.hpp>

#include "support/value_types.h"

namespace errscope {
namespace {

template <typename T>
class HastingsNormalQuantile : public ::testing::Test {};
TYPED_TEST_SUITE(HastingsNormalQuantile, testing::ValueTypes, testing::ValueTypeNames);

// Abramowitz & Stegun give the error of 26.2.23 as below 4.5e-4; the exact
// quantile is Boost.Math's.
TYPED_TEST(HastingsNormalQuantile, WithinTheApproximationsErrorBound) {
  using T = TypeParam;
  const boost::math::normal standard;
  for (double q = 1e-6; q <= 0.5; q *= 1.07) {
    const auto tail = static_cast<T>(q);
    const double exact = boost::math::quantile(boost::math::complement(standard, static_cast<double>(tail)));
    EXPECT_NEAR(NormalQuantile<T>(tail), exact, 4.5e-4 + testing::ToleranceAt<T>(exact)) << "q = " << tail;
  }
}

// The value of the formula 26.2.23 with its decimal coefficients, computed
// with Python's mpmath at 50 digits (t = √ln(1/q²) unrounded).
TYPED_TEST(HastingsNormalQuantile, MatchesTheFormulasValue) {
  using T = TypeParam;
  const struct {
    double q, z;
  } cases[] = {{0.1, 1.2817287565027091}, {0.05, 1.6452114401438157}, {0.025, 1.9603949169253401},
               {0.005, 2.5762360813095710}, {1e-5, 4.2648445715468445}};
  for (const auto& c : cases)
    EXPECT_NEAR(NormalQuantile<T>(static_cast<T>(c.q)), c.z, testing::ToleranceAt<T>(c.z)) << "q = " << c.q;
}

// At q = 0.5 the formula leaves a residue below zero, t − (a ratio) for a t
// of about 1.18.  mpmath at 50 digits, t and the coefficients held in T,
// gives −1.0862e-7 in single precision, set by the roundings of t and the
// coefficients to single, and −1.01006675678e-7 in double (−1.01006675638e-7
// with t unrounded), good there to the tolerance of values near 1.18.
TYPED_TEST(HastingsNormalQuantile, LeavesAResidueAtOneHalf) {
  using T = TypeParam;
  const T atHalf = NormalQuantile<T>(T(0.5));
  EXPECT_LT(atHalf, 0);
  if constexpr (std::is_same_v<T, float>)
    EXPECT_NEAR(atHalf, -1.1e-7, 0.05e-7);
  else
    EXPECT_NEAR(atHalf, -1.01006675678e-7, testing::ToleranceAt<T>(1.18));
}

}  // namespace
}  // namespace errscope
