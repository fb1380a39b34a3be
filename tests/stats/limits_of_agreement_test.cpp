#include "stats/limits_of_agreement.h"

#include <gtest/gtest.h>

#include <vector>

#include "stats/paired_points.h"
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

// Percent differences of the standard and of the mean, and ratios, against
// their definitions in binary128: 100·(y − x)/level and log(y/x), their mean
// and SD (n − 1), the limits mean ± z·SD, a ratio's limits and bias the
// exponentials; a ratio's exact intervals are those of its log ratios, taken
// to their exponentials.  A standard of 0 (a mean of 0, a value not
// positive) leaves its pair out and is counted.
TYPED_TEST(LimitsOfAgreementTest, PercentAndRatioDifferences) {
  using T = TypeParam;
  std::vector<double> x = TreesVolume, y = TreesPredicted;
  x.push_back(0), y.push_back(1);     // no percent of a standard of 0, no ratio
  x.push_back(-2), y.push_back(2);    // a mean of 0: no percent of the mean, no ratio
  const std::vector<T> s = As<T>(x), t = As<T>(y);
  const PairedPoints pairs = SortedPairs<T>(s, t);
  const std::span<const SlopePoint> span(pairs);
  const double z = 1.9599639845400536;
  struct Scaled {
    DifferenceScale scale;
    DifferenceReference reference;
    std::size_t leftOut;
  };
  for (const Scaled c : {Scaled{DifferenceScale::Percent, DifferenceReference::Standard, 1},
                         Scaled{DifferenceScale::Percent, DifferenceReference::Mean, 1},
                         Scaled{DifferenceScale::Ratio, DifferenceReference::Standard, 2}}) {
    SCOPED_TRACE(static_cast<int>(c.scale) * 10 + static_cast<int>(c.reference));
    std::vector<Quad> d;
    for (std::size_t i = 0; i < x.size(); ++i) {
      const Quad a = static_cast<T>(x[i]), b = static_cast<T>(y[i]);
      const Quad level = c.reference == DifferenceReference::Standard ? a : (a + b) / 2;
      if (c.scale == DifferenceScale::Percent && level != 0) d.push_back(100 * (b - a) / level);
      if (c.scale == DifferenceScale::Ratio && a > 0 && b > 0) d.push_back(std::log(static_cast<long double>(b / a)));
    }
    Quad mean = 0, squares = 0;
    for (const Quad v : d) mean += v;
    mean /= static_cast<Quad>(d.size());
    for (const Quad v : d) squares += (v - mean) * (v - mean);
    const double sd = static_cast<double>(QuadSqrt(squares / static_cast<Quad>(d.size() - 1)));
    const double m = static_cast<double>(mean);
    const LimitsOfAgreementResult<T> r = LimitsOfAgreement<T>(span, T(0.05), {}, c.scale, c.reference);
    ASSERT_TRUE(r.defined);
    EXPECT_EQ(r.leftOut, c.leftOut);
    EXPECT_EQ(r.pairs, x.size() - c.leftOut);
    // The log ratio in long double loses its last bits beside binary128.
    const double tolerance = std::max(Tolerance<T>, 1e-14);
    EXPECT_CLOSE(r.standardDeviation, sd, tolerance);
    if (c.scale == DifferenceScale::Percent) {
      EXPECT_CLOSE(r.bias, m, tolerance);
      EXPECT_CLOSE(r.lower, m - z * sd, tolerance);
      EXPECT_CLOSE(r.upper, m + z * sd, tolerance);
      continue;
    }
    EXPECT_CLOSE(r.bias, std::exp(m), tolerance);
    EXPECT_CLOSE(r.lower, std::exp(m - z * sd), tolerance);
    EXPECT_CLOSE(r.upper, std::exp(m + z * sd), tolerance);
    // The log ratios as the differences of pairs (0, log ratio).
    std::vector<T> zeros, logs;
    for (const SlopePoint& p : pairs)
      if (p.x > 0 && p.y > 0) zeros.push_back(0), logs.push_back(T(std::log1p((Ext{p.y} - Ext{p.x}) / Ext{p.x})));
    const LimitsOfAgreementResult<T> onLogs = LimitsOfAgreement<T>(zeros, logs, T(0.05));
    const double exact = std::is_same_v<T, float> ? 2e-7 : 4e-16;
    const std::pair<T, T> ends[] = {{r.lowerExact.lower, onLogs.lowerExact.lower},
                                    {r.lowerExact.upper, onLogs.lowerExact.upper},
                                    {r.upperExact.lower, onLogs.upperExact.lower},
                                    {r.upperExact.upper, onLogs.upperExact.upper}};
    for (const std::pair<T, T>& end : ends) EXPECT_CLOSE(end.first, std::exp(static_cast<double>(end.second)), exact);
  }
}

}  // namespace
}  // namespace errscope
