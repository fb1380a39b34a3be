// The double path against an independent binary128 computation of the same
// definitions (support/binary128_reference.h): every bias, standard
// deviation, trimmed mean, jackknife deviation, half-width, mean square error
// and normality coefficient within 1e-12 relative, on error families that
// break one-pass sums, uncentred cross products and leave-one-out sums from
// prefixes: an offset far above the spread, heavy tails, percent errors of
// standards near 0, tiny errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "stats/accuracy_measures.h"
#include "stats/accurate_measures.h"
#include "stats/centred_jackknife.h"
#include "stats/exact_normal_scores.h"
#include "stats/exact_quantiles.h"
#include "support/binary128_reference.h"

namespace errscope {
namespace {

namespace ref = reference;
using ref::Quad;
using ref::RelativeError;

constexpr double Tolerance = 1e-12;

// One observation: the standard and the tested value.
using Observation = std::pair<double, double>;
using Draw = double (*)(std::mt19937_64&);

// Student's t with 2 degrees of freedom by the inverse of its distribution
// function, F⁻¹(u) = (2u − 1)/√(2u(1 − u)).
double StudentT2(std::mt19937_64& random) {
  const double u = std::uniform_real_distribution<double>(0, 1)(random);
  return (2 * u - 1) / std::sqrt(2 * u * (1 - u));
}

double Uniform(std::mt19937_64& random, double low, double high) {
  return std::uniform_real_distribution<double>(low, high)(random);
}

double Normal(std::mt19937_64& random, double mean, double sd) {
  return std::normal_distribution<double>(mean, sd)(random);
}

// A family draws the standard, then the error, of each observation; the
// tested value is standard − error (so that standard − tested is the error
// up to the rounding of the tested value).
struct Family {
  const char* name;
  Draw standard, error;
  Observation draw(std::mt19937_64& random) const {
    const double s = standard(random);
    return {s, s - error(random)};
  }
};

const Family Families[] = {
    {"NormalErrors", [](auto& r) { return Uniform(r, 10, 100); }, [](auto& r) { return Normal(r, 0.3, 1.5); }},
    {"StudentT2Errors", [](auto& r) { return Uniform(r, 10, 100); }, StudentT2},
    {"StandardsNearAMillionErrorsNearOne", [](auto& r) { return 1e6 + Uniform(r, 0, 1000); },
     [](auto& r) { return 1 + Normal(r, 0, 0.01); }},
    {"ErrorsThousandPlusStudentT2", [](auto& r) { return Uniform(r, 5000, 6000); },
     [](auto& r) { return 1000 + StudentT2(r); }},
    {"StandardsNearZero", [](auto& r) { return Uniform(r, -1e-3, 1e-3); }, [](auto& r) { return Normal(r, 2e-5, 1e-4); }},
    {"ErrorsNear1e-30", [](auto& r) { return 1e-28 * Uniform(r, 1, 2); },
     [](auto& r) { return 1e-30 * (1 + Normal(r, 0, 0.1)); }},
};

// The two error series of a file, sorted ascending: standard − tested, and
// that as a percentage of the standard (the quotient in extended precision).
struct ErrorSeries {
  std::vector<double> absolute, percent;
};

ErrorSeries SortedErrors(const std::vector<Observation>& observations) {
  ErrorSeries series;
  for (const auto& [standard, tested] : observations) {
    const double error = standard - tested;
    series.absolute.push_back(error);
    series.percent.push_back(static_cast<double>(static_cast<long double>(error) / standard * 100));
  }
  std::sort(series.absolute.begin(), series.absolute.end());
  std::sort(series.percent.begin(), series.percent.end());
  return series;
}

// The worst relative error of each quantity over the cases of one test.
class WorstErrors {
 public:
  void check(const std::string& quantity, double value, Quad expected, const std::string& where) {
    const double error = RelativeError(value, expected);
    EXPECT_LE(error, Tolerance) << quantity << " of " << where << ": " << value << " against "
                                << static_cast<double>(expected);
    double& worst = worst_[quantity];
    worst = std::max(worst, error);
  }
  void print(const char* name) const {
    std::printf("worst relative errors, %s:", name);
    for (const auto& [quantity, error] : worst_) std::printf(" %s %.1e", quantity.c_str(), error);
    std::printf("\n");
  }

 private:
  std::map<std::string, double> worst_;
};

// Every double quantity of one sorted series against the reference.  The
// jackknife's reference is the literal n leave-one-out passes up to 300
// values, the O(n) centred formula in binary128 beyond.
void CheckSeries(std::span<const double> sorted, const std::string& where, WorstErrors& worst) {
  const std::size_t count = sorted.size();
  const Quad n = static_cast<Quad>(count);
  const double t = ExactStudentTQuantile(0.025, static_cast<double>(count - 1));

  const AccuracyMeasures<double> normal = AccurateNormalMeasures(sorted, t);
  const Quad mean = ref::Mean(sorted), sd = ref::StdDev(sorted);
  worst.check("bias", normal.bias, mean, where);
  worst.check("sd", normal.stdDev, sd, where);
  worst.check("sd", CentredStdDev(sorted), sd, where);
  worst.check("bias", AccurateMean(sorted), mean, where);
  worst.check("confidence", normal.confidenceHalfWidth, sd * t / ref::Sqrt(n), where);
  worst.check("prediction", normal.predictionHalfWidth, sd * t * ref::Sqrt(1 / n + 1), where);
  worst.check("mse", MeanSquareError<double>(normal.bias, normal.stdDev), mean * mean + sd * sd, where);

  const AccuracyMeasures<double> distributionFree = AccurateDistributionFreeMeasures(sorted, t);
  const Quad trimmed = ref::TrimmedMean(sorted, TrimCountOf(count));
  const Quad jackknife = count <= 300 ? ref::LiteralJackknife(sorted) : ref::CentredJackknife(sorted);
  worst.check("trimmed", distributionFree.bias, trimmed, where);
  worst.check("jackknife", distributionFree.stdDev, jackknife, where);
  worst.check("jackknife", CentredJackknife(sorted).stdDev, jackknife, where);
  worst.check("free confidence", distributionFree.confidenceHalfWidth, jackknife * t / ref::Sqrt(n), where);
  worst.check("free prediction", distributionFree.predictionHalfWidth, jackknife * t * ref::Sqrt(1 / n + 1), where);
  worst.check("free mse", MeanSquareError<double>(distributionFree.bias, distributionFree.stdDev), trimmed * trimmed + jackknife * jackknife,
              where);

  const std::vector<double> scores = ExactNormalScores(count);
  worst.check("r", CorrelateWithExactScores(sorted, scores).r, ref::Correlation(sorted, scores), where);
}

class DoubleAccuracy : public testing::TestWithParam<Family> {};

TEST_P(DoubleAccuracy, EveryQuantityWithinOneIn10To12OfBinary128) {
  const Family& family = GetParam();
  WorstErrors worst;
  for (const std::size_t n : {3, 4, 5, 10, 57, 300, 2000, 20000, 100000}) {
    std::mt19937_64 random(n);
    std::vector<Observation> observations(n);
    for (Observation& o : observations) o = family.draw(random);
    const ErrorSeries series = SortedErrors(observations);
    CheckSeries(series.absolute, "absolute errors, n = " + std::to_string(n), worst);
    CheckSeries(series.percent, "percent errors, n = " + std::to_string(n), worst);
  }
  worst.print(family.name);
}

INSTANTIATE_TEST_SUITE_P(Families, DoubleAccuracy, testing::ValuesIn(Families),
                         [](const testing::TestParamInfo<Family>& familyInfo) {
                           std::string name = familyInfo.param.name;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

// Six rows whose errors are about 10^8 with a spread of 0.035: the one-pass
// S2 − S1²/n in double keeps no digit of it (2.000976 for 0.0354495).
TEST(DoubleAccuracy, ErrorsOfAHundredMillionWithASpreadOf0_035) {
  const std::vector<Observation> rows = {{300000000.5, 200000000.5},  {300000001, 200000000.99},
                                         {300000002, 200000001.97},   {300000003, 200000002.96},
                                         {300000004, 200000003.95},   {300000005, 200000004.9}};
  const ErrorSeries series = SortedErrors(rows);
  WorstErrors worst;
  CheckSeries(series.absolute, "absolute errors", worst);
  CheckSeries(series.percent, "percent errors", worst);
  worst.print("six rows near 1e8");
  // The decimal errors 0, .01, .03, .04, .05, .1 above 10^8 have the standard
  // deviation 0.03544949459 (√(0.006283…/5)); their doubles differ from them
  // by less than 1.5e-8.
  EXPECT_NEAR(CentredStdDev(series.absolute), 0.0354495, 5e-8);
}

// The O(n) binary128 jackknife that stands in for the literal passes beyond
// 300 values agrees with them far below the tolerance, on every family.
TEST(DoubleAccuracy, CentredBinary128JackknifeAgreesWithTheLiteralPasses) {
  for (const Family& family : Families) {
    std::mt19937_64 random(7);
    std::vector<Observation> observations(250);
    for (Observation& o : observations) o = family.draw(random);
    const ErrorSeries series = SortedErrors(observations);
    for (const std::vector<double>* values : {&series.absolute, &series.percent}) {
      const Quad literal = ref::LiteralJackknife(*values), centred = ref::CentredJackknife(*values);
      const Quad difference = (literal - centred) / literal;
      EXPECT_LT(static_cast<double>(difference < 0 ? -difference : difference), 1e-20) << family.name;
    }
  }
}

}  // namespace
}  // namespace errscope
