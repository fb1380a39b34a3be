#include "stats/limits_of_agreement.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/agreement_data.h"

namespace errscope {
namespace {

using namespace errscope::testing;

template <typename T>
class LimitsOfAgreementTest : public ::testing::Test {};
TYPED_TEST_SUITE(LimitsOfAgreementTest, ValueTypes, ValueTypeNames);

// R 4.x, d <- y - x, n <- length(d), z <- qnorm(.975):
//   lo <- mean(d) - z*sd(d); hi <- mean(d) + z*sd(d)
//   tl <- qt(.025, n-1, ncp = z*sqrt(n)); th <- qt(.975, n-1, ncp = z*sqrt(n))
//   exact lower: mean(d) - c(th, tl)*sd(d)/sqrt(n); exact upper: mean(d) + c(tl, th)*sd(d)/sqrt(n)
//   a <- qt(.975, n-1)*sd(d)*sqrt(3/n); approximate: lo ± a, hi ± a
struct LimitsFixture {
  const std::vector<double>& standard;
  const std::vector<double>& tested;
  double bias, sd, lower, upper;
  double lowerExact[2], upperExact[2], lowerApproximate[2], upperApproximate[2];
};

const LimitsFixture Fixtures[] = {
    // Bland and Altman (1986): mean difference mini − Wright 2.1, SD 38.8.
    {PeakFlowWright,
     PeakFlowMini,
     2.1176470588235294,
     38.765129873607378,
     -73.860611349464648,
     78.09590546711172,
     {-119.92550417719251, -48.859637299095098},
     {53.094931416742156, 124.16079829483958},
     {-108.38244618951285, -39.338776509416441},
     {43.574070627063513, 112.61774030715992}},
    {TreesVolume,
     TreesPredicted,
     2.680645161290323,
     2.7748176342285631,
     -2.7578974654642967,
     8.1191877880449432,
     {-4.9210031797950613, -1.3632804165669863},
     {6.7245707391476319, 10.282293502375706},
     {-4.5207983935751974, -0.99499653735339622},
     {6.356286859934043, 9.8820887161558435}},
};

TYPED_TEST(LimitsOfAgreementTest, MatchesR) {
  using T = TypeParam;
  for (const LimitsFixture& f : Fixtures) {
    SCOPED_TRACE(f.standard.size());
    const std::vector<T> x = As<T>(f.standard), y = As<T>(f.tested);
    const LimitsOfAgreementResult<T> r = LimitsOfAgreement<T>(x, y, T(0.05));
    ASSERT_TRUE(r.defined);
    EXPECT_CLOSE(r.bias, f.bias, Tolerance<T>);
    EXPECT_CLOSE(r.standardDeviation, f.sd, Tolerance<T>);
    EXPECT_CLOSE(r.z, 1.9599639845400536, Tolerance<T>);
    EXPECT_CLOSE(r.lower, f.lower, Tolerance<T>);
    EXPECT_CLOSE(r.upper, f.upper, Tolerance<T>);
    // R's qt(p, df, ncp) searches its quantile to about 1e-11 relative
    // (its accu and Eps in qnt.c), Boost.Math's to the precision of Ext.
    const double exact = std::max(Tolerance<T>, 1e-9);
    EXPECT_CLOSE(r.lowerExact.lower, f.lowerExact[0], exact);
    EXPECT_CLOSE(r.lowerExact.upper, f.lowerExact[1], exact);
    EXPECT_CLOSE(r.upperExact.lower, f.upperExact[0], exact);
    EXPECT_CLOSE(r.upperExact.upper, f.upperExact[1], exact);
    EXPECT_CLOSE(r.lowerApproximate.lower, f.lowerApproximate[0], Tolerance<T>);
    EXPECT_CLOSE(r.lowerApproximate.upper, f.lowerApproximate[1], Tolerance<T>);
    EXPECT_CLOSE(r.upperApproximate.lower, f.upperApproximate[0], Tolerance<T>);
    EXPECT_CLOSE(r.upperApproximate.upper, f.upperApproximate[1], Tolerance<T>);
  }
}

TYPED_TEST(LimitsOfAgreementTest, DegenerateInputs) {
  using T = TypeParam;
  const std::vector<T> one{3};
  EXPECT_FALSE((LimitsOfAgreement<T>(one, one, T(0.05)).defined));
  // Perfect agreement and a constant difference: no spread, every limit and
  // interval the bias itself.
  const std::vector<T> x{1, 2, 3, 4}, shifted{3, 4, 5, 6};
  for (const std::vector<T>* y : {&x, &shifted}) {
    const LimitsOfAgreementResult<T> r = LimitsOfAgreement<T>(x, *y, T(0.05));
    ASSERT_TRUE(r.defined);
    const T bias = (*y)[0] - x[0];
    EXPECT_EQ(r.standardDeviation, 0);
    for (const T v : {r.lower, r.upper, r.lowerExact.lower, r.lowerExact.upper, r.upperExact.lower,
                      r.upperExact.upper, r.lowerApproximate.lower, r.upperApproximate.upper})
      EXPECT_EQ(v, bias);
  }
  // n = 3 (two degrees of freedom) has finite, ordered intervals.
  const std::vector<T> x3{1, 2, 4}, y3{1, 3, 4};
  const LimitsOfAgreementResult<T> r = LimitsOfAgreement<T>(x3, y3, T(0.05));
  EXPECT_LT(r.lowerExact.lower, r.lower);
  EXPECT_GT(r.lowerExact.upper, r.lower);
  EXPECT_LT(r.upperExact.lower, r.upper);
  EXPECT_GT(r.upperExact.upper, r.upper);
  EXPECT_TRUE(std::isfinite(r.upperExact.upper));
}

}  // namespace
}  // namespace errscope
