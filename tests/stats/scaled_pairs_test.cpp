// The agreement kernels over the decimals written (whole numbers at a
// scale): ties decided on the decimals, differences the exact decimal ones
// rounded once, and the values themselves where a measure reads them as T
// holds them.  On the shipped trees data (one decimal) and a file of two
// decimals about an offset.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "stats/concordance.h"
#include "stats/decision_level_bias.h"
#include "stats/deming_regression.h"
#include "stats/limits_of_agreement.h"
#include "stats/paired_points.h"
#include "stats/passing_bablok.h"
#include "stats/proportional_bias.h"
#include "stats/scaled_differences.h"
#include "support/agreement_data.h"
#include "support/passing_bablok_brute_force.h"

namespace errscope {
namespace {

using namespace errscope::testing;

template <typename T>
class ScaledPairsTest : public ::testing::Test {};
TYPED_TEST_SUITE(ScaledPairsTest, ValueTypes, ValueTypeNames);

// A file of decimals: the texts, the doubles strtod reads from them, and
// the values in T as the reader gives them (strtof for single precision).
struct DecimalFile {
  int decimals;
  std::vector<std::string> standard, tested;
};

DecimalFile Trees() {
  DecimalFile f{1, {}, {}};
  char text[32];
  for (const double v : TreesVolume) std::snprintf(text, sizeof text, "%.1f", v), f.standard.push_back(text);
  for (const double v : TreesPredicted) std::snprintf(text, sizeof text, "%.1f", v), f.tested.push_back(text);
  return f;
}

// Two decimals about 5000 on a grid of 0.07: many equal |d|.
DecimalFile Offset() {
  DecimalFile f{2, {}, {}};
  std::mt19937 random(11);
  char text[32];
  for (int i = 0; i < 200; ++i) {
    const int a = static_cast<int>(random() % 40), b = static_cast<int>(random() % 9) - 4;
    std::snprintf(text, sizeof text, "%d.%02d", 5000 + a * 7 / 100, a * 7 % 100), f.standard.push_back(text);
    const int tested = 500000 + a * 7 + b * 7;
    std::snprintf(text, sizeof text, "%d.%02d", tested / 100, tested % 100), f.tested.push_back(text);
  }
  return f;
}

std::vector<double> Doubles(const std::vector<std::string>& texts) {
  std::vector<double> v;
  for (const std::string& t : texts) v.push_back(std::strtod(t.c_str(), nullptr));
  return v;
}

template <typename T>
std::vector<T> Values(const std::vector<std::string>& texts) {
  std::vector<T> v;
  for (const std::string& t : texts) v.push_back(static_cast<T>(std::is_same_v<T, float> ? std::strtof(t.c_str(), nullptr)
                                                                                          : std::strtod(t.c_str(), nullptr)));
  return v;
}

PairedPoints Scaled(const DecimalFile& f) { return SortedScaledPairs(Doubles(f.standard), Doubles(f.tested), f.decimals); }

// The exact decimal difference of two texts of `decimals` decimals, as a text.
std::string DifferenceText(const std::string& tested, const std::string& standard, int decimals) {
  const auto whole = [](std::string t) {
    t.erase(t.find('.'), 1);
    return std::stoll(t);
  };
  return std::to_string(whole(tested) - whole(standard)) + "e-" + std::to_string(decimals);
}

TYPED_TEST(ScaledPairsTest, DifferencesAreTheDecimalOnesRoundedOnce) {
  using T = TypeParam;
  for (const DecimalFile& f : {Trees(), Offset()}) {
    const PairedPoints pairs = Scaled(f);
    // Each pair's difference, by its place in the sorted pairs.
    std::vector<std::string> differences;
    for (std::size_t i = 0; i < f.standard.size(); ++i)
      differences.push_back(DifferenceText(f.tested[i], f.standard[i], f.decimals));
    Quad sum = 0;
    for (const std::string& d : differences) sum += Quad(std::strtod(d.c_str(), nullptr));
    for (const SlopePoint& p : pairs) {
      const std::string d = std::to_string(static_cast<std::int64_t>(p.y - p.x)) + "e-" + std::to_string(f.decimals);
      const T expected = std::is_same_v<T, float> ? static_cast<T>(std::strtof(d.c_str(), nullptr))
                                                  : static_cast<T>(std::strtod(d.c_str(), nullptr));
      ASSERT_EQ(DifferenceOf<T>(p, PointScale{f.decimals}), expected) << d;
    }
    // The limits' bias is their mean (binary128 over the differences as doubles).
    const LimitsOfAgreementResult<T> limits =
        LimitsOfAgreement<T>(pairs, T(0.05), {}, DifferenceScale::Absolute, DifferenceReference::Standard, PointScale{f.decimals});
    EXPECT_CLOSE(limits.bias, sum / Quad(static_cast<double>(pairs.size())), Tolerance<T>);
  }
  // The trees' mean difference: the exact decimal mean 2.68064516129032258…
  // (Python's fractions) rounded once, where the binary differences give
  // 2.680645161290323.
  if constexpr (std::is_same_v<T, double>) {
    EXPECT_EQ(LimitsOfAgreement<double>(Scaled(Trees()), 0.05, {}, DifferenceScale::Absolute, DifferenceReference::Standard, PointScale{1}).bias, 2.6806451612903226);
    EXPECT_EQ(LimitsOfAgreement<double>(TreesVolume, TreesPredicted, 0.05).bias, 2.680645161290323);
  }
}

// Kendall's τ-b of |d| and the standard on the trees: 0.131892585558154
// with the ties of the decimals (Python's fractions, the pairs counted
// exactly), 0.125 in double and 0.1336 in single from the binary values.
TYPED_TEST(ScaledPairsTest, KendallTiesOfTheDecimals) {
  using T = TypeParam;
  const KendallTauResult<T> decimal = Heteroscedasticity<T>(Scaled(Trees()), T(0.05), {}, DifferenceReference::Standard, PointScale{1});
  EXPECT_CLOSE(decimal.tau, 0.13189258555815428, Tolerance<T>);
  EXPECT_CLOSE(decimal.pValue, 0.2994424478782594, 1e-4);  // the normal approximation's, as R's cor.test gives it
  const KendallTauResult<T> binary = Heteroscedasticity<T>(As<T>(TreesVolume), As<T>(TreesPredicted), T(0.05));
  const double binaryTau = std::is_same_v<T, float> ? 0.1336207 : 0.125;
  EXPECT_CLOSE(binary.tau, binaryTau, Tolerance<T>);
  // The offset file: ties of |d| on the grid, the same at the scale as in
  // exact arithmetic on the texts (every |d| a multiple of 0.07).
  const DecimalFile f = Offset();
  const KendallTauResult<T> offset = Heteroscedasticity<T>(Scaled(f), T(0.05), {}, DifferenceReference::Standard, PointScale{2});
  std::vector<double> x, d;
  for (std::size_t i = 0; i < f.standard.size(); ++i) {
    x.push_back(static_cast<double>(std::llround(std::strtod(f.standard[i].c_str(), nullptr) * 100)));
    d.push_back(std::fabs(std::strtod(DifferenceText(f.tested[i], f.standard[i], 0).c_str(), nullptr)));
  }
  const KendallTauResult<double> exact = KendallTau<double>(x, d, 0.05);
  EXPECT_CLOSE(offset.tau, exact.tau, Tolerance<T>);
}

// Deming and the concordance read the values as T holds them: the same bits
// as over the values themselves; the proportional bias regresses the exact
// differences on them.
TYPED_TEST(ScaledPairsTest, ValuesAsTHoldsThem) {
  using T = TypeParam;
  for (const DecimalFile& f : {Trees(), Offset()}) {
    const std::vector<T> x = Values<T>(f.standard), y = Values<T>(f.tested);
    const PairedPoints scaled = Scaled(f);
    const PointScale scale{f.decimals};
    const DemingResult<T> deming = DemingRegression<T>(scaled, T(1), T(0.05), {}, false, scale);
    const DemingResult<T> plain = DemingRegression<T>(x, y, T(1), T(0.05));
    EXPECT_EQ(std::bit_cast<std::uint64_t>(double(deming.slope)), std::bit_cast<std::uint64_t>(double(plain.slope)));
    EXPECT_EQ(deming.interceptInterval.lower, plain.interceptInterval.lower);
    const ConcordanceResult<T> c = Concordance<T>(scaled, T(0.05), {}, scale), cp = Concordance<T>(x, y, T(0.05));
    EXPECT_EQ(c.rho, cp.rho);
    EXPECT_EQ(c.interval.upper, cp.interval.upper);
    // Least squares of the decimal differences on x, in binary128.
    std::vector<T> d;
    for (const SlopePoint& p : scaled) d.push_back(DifferenceOf<T>(p, scale));
    std::vector<T> sx;
    for (const SlopePoint& p : scaled) sx.push_back(ValueOf<T>(p.x, scale));
    const QuadMoments m = QuadCentred(sx, d);
    const ProportionalBiasResult<T> r = ProportionalBias<T>(scaled, T(0.05), {}, false, DifferenceReference::Standard, scale);
    EXPECT_CLOSE(r.slope, m.sxy / m.sxx, Tolerance<T>);
    EXPECT_CLOSE(r.intercept, m.meanY - m.sxy / m.sxx * m.meanX, Tolerance<T> * 100);
  }
}

// The percent differences of the standard and of the mean, and the mean
// level, of the decimals: the exact rationals 100·(Y − X)/X, 200·(Y − X)/(X + Y)
// and (X + Y)/(2·10^k) of the whole numbers rounded once (the brute force's
// RoundRational).
TYPED_TEST(ScaledPairsTest, PercentDifferencesAndMeanLevelsOfTheDecimalsRoundedOnce) {
  using T = TypeParam;
  using testing::BigInt;
  const auto rounded = [](std::int64_t num, std::int64_t den) {
    if (den < 0) num = -num, den = -den;
    return testing::RoundRational<T>(testing::Rational{BigInt(num), BigInt(den)});
  };
  for (const DecimalFile& f : {Trees(), Offset()}) {
    const PointScale scale{f.decimals};
    std::int64_t unit = 1;
    for (int k = 0; k < f.decimals; ++k) unit *= 10;
    for (const SlopePoint& p : Scaled(f)) {
      const auto x = static_cast<std::int64_t>(p.x), y = static_cast<std::int64_t>(p.y);
      EXPECT_EQ(ScaledDifference<T>(p, DifferenceScale::Percent, DifferenceReference::Standard, scale),
                rounded(100 * (y - x), x));
      EXPECT_EQ(ScaledDifference<T>(p, DifferenceScale::Percent, DifferenceReference::Mean, scale),
                rounded(200 * (y - x), x + y));
      EXPECT_EQ(StoredLevelOf<T>(p, DifferenceReference::Mean, scale), rounded(x + y, 2 * unit));
    }
  }
}

// Passing–Bablok's bias at a level X, a + (b − 1)·X, is the intercept of the
// points moved by −X in both coordinates (the slopes stay): the brute
// force's exact intercept of the moved decimals, rounded once.
TYPED_TEST(ScaledPairsTest, PassingBablokBiasAtLevelsOfTheDecimals) {
  using T = TypeParam;
  for (const DecimalFile& f : {Trees(), Offset()}) {
    std::vector<std::int64_t> x, y;
    const auto whole = [](std::string t) {
      t.erase(t.find('.'), 1);
      return std::stoll(t);
    };
    for (std::size_t i = 0; i < f.standard.size(); ++i) x.push_back(whole(f.standard[i])), y.push_back(whole(f.tested[i]));
    const PassingBablokResult<T> fit =
        PassingBablok<T>(Scaled(f), T(0.05), {}, {}, PassingBablokScope::All, PointScale{f.decimals});
    ASSERT_TRUE(fit.defined);
    // Levels of the file's own decimals (X·10^k whole) that T holds exactly.
    const std::vector<std::int64_t> levels = f.decimals == 1 ? std::vector<std::int64_t>{0, 205, 555}
                                                             : std::vector<std::int64_t>{500025, 500150, -25};
    std::vector<T> values;
    for (const std::int64_t l : levels)
      values.push_back(static_cast<T>(std::strtod((std::to_string(l) + "e-" + std::to_string(f.decimals)).c_str(), nullptr)));
    const LevelBiases<T> biases = PassingBablokBiasAt<T>(fit, values);
    ASSERT_TRUE(biases.defined);
    for (std::size_t k = 0; k < levels.size(); ++k) {
      ASSERT_EQ(static_cast<double>(values[k]) * std::pow(10.0, f.decimals), static_cast<double>(levels[k]));
      std::vector<std::int64_t> mx = x, my = y;
      for (auto& v : mx) v -= levels[k];
      for (auto& v : my) v -= levels[k];
      EXPECT_EQ(biases.bias[k], testing::BruteForceOfDecimals<T>(mx, my, f.decimals, 0.05).intercept) << levels[k];
    }
  }
}

}  // namespace
}  // namespace errscope
