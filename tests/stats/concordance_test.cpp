#include "stats/concordance.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/agreement_data.h"

namespace errscope {
namespace {

using namespace errscope::testing;

template <typename T>
class ConcordanceTest : public ::testing::Test {};
TYPED_TEST_SUITE(ConcordanceTest, ValueTypes, ValueTypeNames);

// R 4.x with epiR 2.0.57 (Debian r-cran-epir):
//   cc <- epi.ccc(x, y, ci = "z-transform", conf.level = .95)
//   cc$rho.c (est, lower, upper), cc$C.b, cc$s.shift, cc$l.shift; cor(x, y)
struct ConcordanceFixture {
  const std::vector<double>& standard;
  const std::vector<double>& tested;
  double rho, lower, upper, accuracy, scaleShift, locationShift, pearson;
};

const ConcordanceFixture Fixtures[] = {
    {PeakFlowWright, PeakFlowMini, 0.94274243142748448, 0.85049187316856045, 0.97872627917012245,
     0.99943069313634292, 0.97250912133618839, 0.019030250091597076, 0.94327944689094612},
    {TreesVolume, TreesPredicted, 0.97414515610131414, 0.95124591373515066, 0.98636404667764654,
     0.98526076183960132, 1.0665588328398936, 0.16051743897832538, 0.98871810776516367},
};

TYPED_TEST(ConcordanceTest, MatchesEpiR) {
  using T = TypeParam;
  for (const ConcordanceFixture& f : Fixtures) {
    SCOPED_TRACE(f.standard.size());
    const std::vector<T> x = As<T>(f.standard), y = As<T>(f.tested);
    const ConcordanceResult<T> r = Concordance<T>(x, y, T(0.05));
    ASSERT_TRUE(r.defined && r.factorsDefined && r.intervalDefined);
    EXPECT_CLOSE(r.rho, f.rho, Tolerance<T>);
    EXPECT_CLOSE(r.interval.lower, f.lower, Tolerance<T>);
    EXPECT_CLOSE(r.interval.upper, f.upper, Tolerance<T>);
    EXPECT_CLOSE(r.accuracy, f.accuracy, Tolerance<T>);
    EXPECT_CLOSE(r.pearson, f.pearson, Tolerance<T>);
    EXPECT_CLOSE(r.scaleShift, f.scaleShift, Tolerance<T>);
    EXPECT_CLOSE(r.locationShift, f.locationShift, Tolerance<T> * 10);
    EXPECT_CLOSE(r.rho, r.pearson * r.accuracy, Tolerance<T>);
  }
}

TYPED_TEST(ConcordanceTest, DegenerateInputs) {
  using T = TypeParam;
  // Perfect agreement: ρc = r = C_b = 1, and no interval.
  const std::vector<T> x{1, 2, 3, 4, 5};
  const ConcordanceResult<T> same = Concordance<T>(x, x, T(0.05));
  EXPECT_TRUE(same.defined && same.factorsDefined);
  EXPECT_EQ(same.rho, 1);
  EXPECT_EQ(same.pearson, 1);
  EXPECT_EQ(same.accuracy, 1);
  EXPECT_FALSE(same.intervalDefined);

  // All standards equal: ρc = 0 (the covariance is 0), no r.
  const std::vector<T> equal{2, 2, 2, 2, 2};
  const ConcordanceResult<T> flat = Concordance<T>(equal, x, T(0.05));
  EXPECT_TRUE(flat.defined);
  EXPECT_EQ(flat.rho, 0);
  EXPECT_FALSE(flat.factorsDefined);
  EXPECT_FALSE(flat.intervalDefined);
  // Two equal constants: 0/0.
  EXPECT_FALSE((Concordance<T>(equal, equal, T(0.05)).defined));

  // Uncorrelated but spread: r = 0, C_b and the interval still defined.
  const std::vector<T> u{1, 2, 3, 4, 5}, v{2, 4, 0, 4, 2};
  const ConcordanceResult<T> none = Concordance<T>(u, v, T(0.05));
  EXPECT_NEAR(none.pearson, 0, 1e-15);
  EXPECT_GT(none.accuracy, 0);
  EXPECT_TRUE(none.intervalDefined);
  EXPECT_LT(none.interval.lower, 0);
  EXPECT_GT(none.interval.upper, 0);

  // n = 3 has an interval; n = 2 does not.
  const std::vector<T> x3{1, 2, 4}, y3{1, 3, 4};
  EXPECT_TRUE((Concordance<T>(x3, y3, T(0.05)).intervalDefined));
  const std::vector<T> x2{1, 2}, y2{1, 3};
  EXPECT_FALSE((Concordance<T>(x2, y2, T(0.05)).intervalDefined));
}

}  // namespace
}  // namespace errscope
