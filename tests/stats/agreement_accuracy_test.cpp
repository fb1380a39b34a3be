// Double precision of the agreement measures against binary128: standards
// near 10⁶ with a spread of 3 and differences near 1, where one-pass sums
// in double would lose every digit.
#include <gtest/gtest.h>

#include <vector>

#include "stats/concordance.h"
#include "stats/deming_regression.h"
#include "stats/limits_of_agreement.h"
#include "stats/proportional_bias.h"
#include "support/agreement_data.h"

namespace errscope {
namespace {

using namespace errscope::testing;

constexpr double Relative = 1e-12;

TEST(AgreementAccuracy, DoubleAgreesWithBinary128AtAnOffset) {
  for (const std::size_t n : {50u, 2000u, 100000u}) {
    SCOPED_TRACE(n);
    const PairedSeries s = OffsetSeries(n, 17 + static_cast<unsigned>(n));
    const Quad count = static_cast<Quad>(n);

    // Limits of agreement: mean and SD of d = y − x.
    std::vector<double> d(n);
    for (std::size_t i = 0; i < n; ++i) d[i] = s.tested[i] - s.standard[i];
    const QuadMoments dm = QuadCentred(d, d);
    const LimitsOfAgreementResult<double> loa = LimitsOfAgreement<double>(s.standard, s.tested, 0.05);
    EXPECT_CLOSE(loa.bias, double(dm.meanX), Relative);
    EXPECT_CLOSE(loa.standardDeviation, double(QuadSqrt(dm.sxx / (count - 1))), Relative);

    // Proportional bias: d on x.
    const QuadMoments xd = QuadCentred(s.standard, d);
    const Quad slope = xd.sxy / xd.sxx;
    const Quad residual = (xd.syy - slope * xd.sxy) / (count - 2);
    const ProportionalBiasResult<double> pb = ProportionalBias<double>(s.standard, s.tested, 0.05);
    EXPECT_CLOSE(pb.slope, double(slope), Relative);
    EXPECT_CLOSE(pb.intercept, double(xd.meanY - slope * xd.meanX), Relative);
    EXPECT_CLOSE(pb.slopeStandardError, double(QuadSqrt(residual / xd.sxx)), Relative);

    // Concordance.
    const QuadMoments xy = QuadCentred(s.standard, s.tested);
    const Quad shift = xy.meanY - xy.meanX;
    const ConcordanceResult<double> cc = Concordance<double>(s.standard, s.tested, 0.05);
    EXPECT_CLOSE(cc.rho, double(2 * xy.sxy / (xy.sxx + xy.syy + count * shift * shift)), Relative);
    EXPECT_CLOSE(cc.pearson, double(xy.sxy / QuadSqrt(xy.sxx * xy.syy)), Relative);

    // Deming (λ = 1), and its jackknife by explicit refits for the smaller n.
    const auto deming = [](const QuadMoments& m) {
      const Quad a = m.syy - m.sxx;
      return (a + QuadSqrt(a * a + 4 * m.sxy * m.sxy)) / (2 * m.sxy);
    };
    const DemingResult<double> dr = DemingRegression<double>(s.standard, s.tested, 1.0, 0.05);
    const Quad b = deming(xy);
    EXPECT_CLOSE(dr.slope, double(b), Relative);
    EXPECT_CLOSE(dr.intercept, double(xy.meanY - b * xy.meanX), Relative);
    if (n <= 2000) {
      std::vector<Quad> loo(n);
      Quad mean = 0;
      for (std::size_t j = 0; j < n; ++j) {
        std::vector<double> x = s.standard, y = s.tested;
        x.erase(x.begin() + static_cast<std::ptrdiff_t>(j));
        y.erase(y.begin() + static_cast<std::ptrdiff_t>(j));
        loo[j] = deming(QuadCentred(x, y));
        mean += loo[j] / count;
      }
      Quad squares = 0;
      for (const Quad v : loo) squares += (v - mean) * (v - mean);
      // The leave-one-out slopes differ from each other by about 1/n of
      // the slope's spread: their differences keep about 1e-10.
      EXPECT_CLOSE(dr.slopeStandardError, double(QuadSqrt((count - 1) / count * squares)), 1e-10);
    }
  }
}

}  // namespace
}  // namespace errscope
