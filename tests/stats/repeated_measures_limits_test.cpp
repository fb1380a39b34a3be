#include "stats/repeated_measures_limits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/agreement_data.h"

namespace errscope {
namespace {

using namespace errscope::testing;

// Bland and Altman's (2007) ejection fraction data (support/agreement_data.h).
using Pair = SubjectPair;
const std::vector<Pair>& Ejection = EjectionFraction;

// Few subjects and an offset of 10^6: one subject of a single pair, two of
// three with a duplicated pair, values in halves and quarters.
const std::vector<Pair> Few = {{7, 1000001, 1000000.5}, {7, 1000001, 1000000.5}, {7, 1000002, 1000002},
                               {3, 1000003, 1000001},   {9, 1000004.25, 1000004}, {9, 1000004, 1000003},
                               {9, 1000004, 1000003}};

// The reference values of tools/limits_references.py (exact rationals and
// mpmath at 40 digits, the model's definitions written out independently).
struct Expected {
  double bias, biasInterval[2], between, within, sd, lower, upper, lowerInterval[2], upperInterval[2];
  double standardWithin, testedWithin;  // fixed only
};

struct Case {
  const char* name;
  const std::vector<Pair>* data;
  ReplicateModel model;
  Expected expected;
};

const Case Cases[] = {
    {"EjectionVarying", &Ejection, ReplicateModel::Varying,
     {0.60216666666666668, {0.007089507069259533, 1.1972438262640738}, 0.8106221303477291, 0.17071399305555558,
      0.9906241080264929, -1.3394209072823754, 2.5437542406157088, {-2.6814408170544545, -0.57676342974608041},
      {1.7810967630794138, 3.8857741503877879}, 0, 0}},
    {"EjectionFixed", &Ejection, ReplicateModel::Fixed,
     {0.70923611111111113, {0.1022365012331501, 1.3162357209890722}, 0.86128785121615461, 0.24510184027777776,
      1.0518506032198358, -1.3523531883164978, 2.77082541053872, {-2.7271716396608086, -0.57744670316753832},
      {1.9959189253897606, 4.1456438618830308}, 0.13787406250000002, 0.10722777777777775}},
    {"FewVarying", &Few, ReplicateModel::Varying,
     {0.75, {-1.0922858339620087, 2.5922858339620087}, 0.42291666666666667, 0.13541666666666667,
      0.74721705904866314, -0.71451852436931877, 2.2145185243693188, {-8.0897885030111982, 1.2186701634665422},
      {0.28132983653345778, 9.5897885030111982}, 0, 0}},
    {"FewFixed", &Few, ReplicateModel::Fixed,
     {1.0277777777777778, {-1.1268659774481659, 3.1824215330037214}, 0.35300925925925926, 0.71875,
      1.0352580640880124, -1.0012907425393859, 3.0568462980949414, {-9.9861125857048528, 1.2473554764242521},
      {0.80820007913130345, 12.041668141260408}, 0.54166666666666667, 0.17708333333333333}},
};

template <typename T>
RepeatedMeasuresResult<T> LimitsOf(const std::vector<Pair>& data, ReplicateModel model) {
  std::vector<T> standard, tested;
  std::vector<std::uint32_t> subject;
  for (const Pair& p : data) standard.push_back(T(p.ic)), tested.push_back(T(p.rv)), subject.push_back(p.subject);
  const SubjectPoints grouped = GroupedBySubject<T>(standard, tested, subject);
  return RepeatedMeasuresLimits<T>(std::span<const SubjectPoint>(grouped), model, T(0.05));
}

class RepeatedMeasuresCase : public ::testing::TestWithParam<Case> {};

// Double precision to the reference's last bits (the Boost quantiles to a
// few roundings); single precision rounds the data and every stored number.
TEST_P(RepeatedMeasuresCase, MatchesTheReference) {
  const Case& c = GetParam();
  const Expected& e = c.expected;
  const auto check = [&](const auto& r, double tolerance) {
    ASSERT_TRUE(r.defined);
    EXPECT_CLOSE(r.bias, e.bias, tolerance);
    EXPECT_CLOSE(r.biasInterval.lower, e.biasInterval[0], tolerance);
    EXPECT_CLOSE(r.biasInterval.upper, e.biasInterval[1], tolerance);
    EXPECT_CLOSE(r.betweenVariance, e.between, tolerance);
    EXPECT_CLOSE(r.withinVariance, e.within, tolerance);
    EXPECT_CLOSE(r.standardDeviation, e.sd, tolerance);
    EXPECT_CLOSE(r.lower, e.lower, tolerance);
    EXPECT_CLOSE(r.upper, e.upper, tolerance);
    EXPECT_CLOSE(r.lowerInterval.lower, e.lowerInterval[0], tolerance);
    EXPECT_CLOSE(r.lowerInterval.upper, e.lowerInterval[1], tolerance);
    EXPECT_CLOSE(r.upperInterval.lower, e.upperInterval[0], tolerance);
    EXPECT_CLOSE(r.upperInterval.upper, e.upperInterval[1], tolerance);
    if (c.model == ReplicateModel::Fixed) {
      EXPECT_CLOSE(r.standardWithinVariance, e.standardWithin, tolerance);
      EXPECT_CLOSE(r.testedWithinVariance, e.testedWithin, tolerance);
    }
  };
  const bool offset = c.data == &Few;
  check(LimitsOf<double>(*c.data, c.model), 1e-12);
  // In single precision the offset of 10^6 leaves the halves and quarters
  // exact but not their differences' sums at 2e-5.
  if (!offset) check(LimitsOf<float>(*c.data, c.model), 2e-5);
  const RepeatedMeasuresResult<double> r = LimitsOf<double>(*c.data, c.model);
  EXPECT_EQ(r.subjects, offset ? 3u : 12u);
  EXPECT_EQ(r.pairs, c.data->size());
}

INSTANTIATE_TEST_SUITE_P(Limits, RepeatedMeasuresCase, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<Case>& c) { return std::string(c.param.name); });

// The published figures, to the digits printed: the bias and SD of single
// differences (true value varying 0.6021667 and 0.99062408, Bland and Altman
// 2007 §4; constant 0.7092 and 1.0517, Bland and Altman 1999 §5.2, whose
// within-subject variances are 0.1379 for IC and 0.1072 for RV); their
// limits used 1.96 for z.
TEST(RepeatedMeasuresLimits, MatchesBlandAndAltmansWorkedExample) {
  const RepeatedMeasuresResult<double> varying = LimitsOf<double>(Ejection, ReplicateModel::Varying);
  EXPECT_NEAR(varying.bias, 0.6021667, 5e-8);
  EXPECT_NEAR(varying.standardDeviation, 0.99062408, 5e-8);
  // Printed to 7 decimals from the rounded bias and SD.
  EXPECT_NEAR(varying.bias - 1.96 * varying.standardDeviation, -1.3394565, 1e-7);
  EXPECT_NEAR(varying.bias + 1.96 * varying.standardDeviation, 2.5437899, 1e-7);
  const RepeatedMeasuresResult<double> fixed = LimitsOf<double>(Ejection, ReplicateModel::Fixed);
  EXPECT_NEAR(fixed.bias, 0.7092, 5e-5);
  EXPECT_NEAR(fixed.standardWithinVariance, 0.1379, 5e-5);
  EXPECT_NEAR(fixed.testedWithinVariance, 0.1072, 5e-5);
  // 1.0517 from the rounded components; the exact ones give 1.05185.
  EXPECT_NEAR(fixed.standardDeviation, 1.0517, 2e-4);
}

// One pair per subject: the repeated-measures limits are the ordinary ones
// (σ² is the variance of the differences, the bias their mean) and no
// within-subject variance is defined; one subject defines nothing.
TEST(RepeatedMeasuresLimits, OnePairASubjectAndOneSubject) {
  std::vector<double> standard, tested;
  std::vector<std::uint32_t> each, one;
  for (std::size_t i = 0; i < PeakFlowWright.size(); ++i) {
    standard.push_back(PeakFlowWright[i]), tested.push_back(PeakFlowMini[i]);
    each.push_back(static_cast<std::uint32_t>(i)), one.push_back(4);
  }
  for (const ReplicateModel model : {ReplicateModel::Varying, ReplicateModel::Fixed}) {
    const SubjectPoints grouped = GroupedBySubject<double>(standard, tested, each);
    const RepeatedMeasuresResult<double> r = RepeatedMeasuresLimits<double>(grouped, model, 0.05);
    ASSERT_TRUE(r.defined);
    EXPECT_FALSE(r.withinDefined);
    // Bland and Altman (1986): mean difference 2.1 (mini − Wright), SD 38.8.
    EXPECT_CLOSE(r.bias, 2.1176470588235294, 1e-14);
    EXPECT_CLOSE(r.standardDeviation, 38.765129873607378, 1e-14);
    const SubjectPoints single = GroupedBySubject<double>(standard, tested, one);
    const RepeatedMeasuresResult<double> none = RepeatedMeasuresLimits<double>(single, model, 0.05);
    EXPECT_FALSE(none.defined);
    EXPECT_EQ(none.subjects, 1u);
    EXPECT_EQ(none.pairs, standard.size());
  }
}

}  // namespace
}  // namespace errscope
