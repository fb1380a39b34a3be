// The command line's double precision against an independent double
// computation of the same formulas (two-pass sums, a leave-one-out downdate
// for the jackknife, std::sort), on the shipped data and on 100,000
// generated observations; and the value-type kernels' float instantiation
// against the fast single-precision jackknife, bit for bit.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#include "cli_run.h"
#include "stats/jackknife.h"
#include "support/scenario.h"
#include "support/temp_dir.h"
#include "tables/normality_table.h"
#include "tables/tolerance_table.h"

namespace errscope::testing {
namespace {

using nlohmann::json;

struct ReferenceSeries {
  double r = 0;
  bool normal = true;
  double bias = 0, stdDev = 0, confidence = 0, prediction = 0, tolerance = 0, meanSquareError = 0;
};

// Abramowitz & Stegun 26.2.23 for a tail area q <= 0.5.
double normalQuantile(double q) {
  const double t = std::sqrt(std::log(1 / (q * q)));
  return t - (2.515517 + 0.802853 * t + 0.010328 * t * t) / (1 + 1.432788 * t + 0.189269 * t * t + 0.001308 * t * t * t);
}

// Cornish–Fisher expansion, Abramowitz & Stegun 26.7.5, for p <= 0.5.
double tQuantile(double p, double nu) {
  const double x = normalQuantile(p), s = x * x;
  const double g1 = x / 4 * (s + 1), g2 = (5 * s * s + 16 * s + 3) * x / 96;
  const double g3 = (3 * s * s * s + 19 * s * s + 17 * s - 15) * x / 384;
  const double g4 = (79 * s * s * s * s + 776 * s * s * s + 1482 * s * s - 1920 * s - 945) * x / 92160;
  return x + g1 / nu + g2 / (nu * nu) + g3 / (nu * nu * nu) + g4 / (nu * nu * nu * nu);
}

// Filliben's probability plot correlation coefficient of a sorted series.
double correlation(const std::vector<double>& w) {
  const std::size_t n = w.size();
  std::vector<double> m(n);
  for (std::size_t i = 1; i <= n; ++i) {
    const double last = std::pow(0.5, 1.0 / static_cast<double>(n));
    const double position = i == n ? last : i == 1 ? 1 - last : (static_cast<double>(i) - 0.3175) / (static_cast<double>(n) + 0.365);
    double score = normalQuantile(position > 0.5 ? 1 - position : position);
    if (std::fabs(score) < 1e-5) score = 0;
    m[i - 1] = position <= 0.5 ? -score : score;
  }
  double mean = 0;
  for (double v : w) mean += v;
  mean /= static_cast<double>(n);
  double sxy = 0, smm = 0, syy = 0;
  for (std::size_t k = 0; k < n; ++k) {
    sxy += w[k] * m[k];
    smm += m[k] * m[k];
    syy += (w[k] - mean) * (w[k] - mean);
  }
  return sxy / std::sqrt(smm * syy);
}

ReferenceSeries reference(std::vector<double> errors, double criticalR, double t, double factor) {
  std::sort(errors.begin(), errors.end());
  const std::size_t n = errors.size();
  const double nd = static_cast<double>(n);
  ReferenceSeries s;
  s.r = correlation(errors);
  s.normal = s.r >= criticalR;
  double mean = 0;
  for (double e : errors) mean += e;
  mean /= nd;
  double squares = 0;  // the sum of squared deviations, by two passes
  for (double e : errors) squares += (e - mean) * (e - mean);
  const double whole = std::sqrt(squares / (nd - 1));
  if (s.normal) {
    s.bias = mean;
    s.stdDev = whole;
  } else {
    const std::size_t trim = std::max<std::size_t>(1, static_cast<std::size_t>(std::floor(nd / 10 + 0.5)));
    double kept = 0;
    for (std::size_t i = trim; i < n - trim; ++i) kept += errors[i];
    s.bias = kept / static_cast<double>(n - 2 * trim);
    // Leaving out e(j): the squares about the new mean are the whole squares
    // less (e(j) − mean)² · n / (n − 1).
    double total = 0;
    for (double e : errors) {
      const double left = squares - (e - mean) * (e - mean) * nd / (nd - 1);
      total += nd * whole - (nd - 1) * std::sqrt(left / (nd - 2));
    }
    s.stdDev = total / nd;
  }
  s.confidence = s.stdDev * t / std::sqrt(nd);
  s.prediction = s.stdDev * t * std::sqrt(1 / nd + 1);
  s.tolerance = s.stdDev * factor;
  s.meanSquareError = s.bias * s.bias + s.stdDev * s.stdDev;
  return s;
}

void expectClose(const json& program, double expected, double relative, const char* what) {
  ASSERT_TRUE(program.is_number()) << what;
  EXPECT_NEAR(program.get<double>(), expected, std::fabs(expected) * relative) << what;
}

// The file's two fields read with strtod, the program's double run, and the
// reference compared member by member.
void compareWithReference(const std::string& file, int standardField, int testedField, double jackknifeTolerance) {
  std::vector<double> standard, tested;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::vector<double> row;
    for (std::string v; fields >> v;) row.push_back(std::strtod(v.c_str(), nullptr));
    if (row.empty()) continue;
    standard.push_back(row[static_cast<std::size_t>(standardField - 1)]);
    tested.push_back(row[static_cast<std::size_t>(testedField - 1)]);
  }
  const CliRun run = runCli({"-q", "--precision", "double", "--format", "json", "-s", std::to_string(standardField),
                             "-t", std::to_string(testedField), file});
  ASSERT_EQ(run.status, 0) << run.err;
  const json j = json::parse(run.out);
  EXPECT_EQ(j["precision"], "double");
  const std::size_t n = standard.size();
  ASSERT_EQ(j["observations"], n);

  const float nf = static_cast<float>(n);
  SingleMatrix table;
  FillNormalityTable(table, nf);
  const double criticalR = std::round(CriticalValueFor(table, NearestNormalityRow(table), nf, 6) * 1000.0) / 1000;
  const double factor = std::round(LookUpToleranceFactor(nf, 3, 3).factor * 1000.0) / 1000;
  const double t = tQuantile(0.025, static_cast<double>(n) - 1);
  EXPECT_EQ(j["absolute"]["critical_value"].get<double>(), criticalR);
  EXPECT_EQ(j["tolerance_factor"].get<double>(), factor);
  expectClose(j["t_value"], t, 1e-14, "t value");

  std::vector<double> absolute(n), percent(n);
  for (std::size_t i = 0; i < n; ++i) {
    absolute[i] = standard[i] - tested[i];
    percent[i] = absolute[i] / standard[i] * 100;
  }
  const std::pair<const char*, ReferenceSeries> series[] = {{"absolute", reference(absolute, criticalR, t, factor)},
                                                            {"percent", reference(percent, criticalR, t, factor)}};
  for (const auto& [name, ref] : series) {
    SCOPED_TRACE(name);
    const json& s = j[name];
    expectClose(s["correlation"], ref.r, 1e-12, "correlation");
    EXPECT_EQ(s["verdict"], ref.normal ? "normal" : "non-normal");
    const double tolerance = ref.normal ? 1e-12 : jackknifeTolerance;
    expectClose(s["bias"], -ref.bias, 1e-12, "bias");
    expectClose(s["standard_deviation"], ref.stdDev, tolerance, "standard deviation");
    expectClose(s["bias_confidence_half_width"], ref.confidence, tolerance, "confidence half-width");
    expectClose(s["prediction_half_width"], ref.prediction, tolerance, "prediction half-width");
    expectClose(s["tolerance_half_width"], ref.tolerance, tolerance, "tolerance half-width");
    expectClose(s["mean_square_error"], ref.meanSquareError, tolerance, "mean square error");
  }
}

// n observations "standard tested" whose errors are skewed (exponential, mean
// 0): tested = standard · (1 + relative · x) + absolute · x; both series are
// judged not normal.  `digits` significant digits per value.
std::string skewedRows(int n, std::uint64_t seed, double relative, double absolute, int digits) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> unit(0, 1);
  std::string text;
  char line[64];
  for (int i = 0; i < n; ++i) {
    const double standard = 10 + 90 * unit(random);
    const double x = -std::log(1 - unit(random)) - 1;
    std::snprintf(line, sizeof line, "%.*g %.*g\n", digits, standard, digits, standard * (1 + relative * x) + absolute * x);
    text += line;
  }
  return text;
}

TEST(DoublePrecision, ShippedDataAgreeWithAnIndependentComputation) {
  for (int tested : {4, 1, 2}) {  // normal theory; the jackknife for the absolute errors of 1 and 2
    SCOPED_TRACE(tested);
    compareWithReference(examplesDir() + "/trees.dat", 3, tested, 1e-12);
  }
}

TEST(DoublePrecision, HundredThousandObservationsAgreeWithAnIndependentComputation) {
  TempDir dir;
  const std::string file = dir.write("large.dat", skewedRows(100000, 20261222, 0.05, 0.5, 9));
  // The pseudo-values n·s − (n − 1)·s(j) amplify the rounding of the double
  // leave-one-out sums n-fold: about nine digits are left at this n.
  compareWithReference(file, 1, 2, 1e-8);
  const json j = json::parse(runCli({"-q", "--format", "json", "-s", "1", "-t", "2", file}).out);
  EXPECT_EQ(j["precision"], "double") << "double is the default beyond the dialogue's limits";
  EXPECT_EQ(j["absolute"]["method"], "trimmed mean and jackknife");
  EXPECT_EQ(j["percent"]["method"], "trimmed mean and jackknife");
}

TEST(ValueTypeKernels, TheFloatInstantiationGivesTheFastJackknifesBits) {
  std::mt19937 random(7);
  std::exponential_distribution<float> skewed(1);
  for (std::size_t n : {3u, 31u, 200u, 777u}) {
    SCOPED_TRACE(n);
    std::vector<float> values(n);
    for (float& v : values) v = skewed(random) * 10 - 3;
    std::sort(values.begin(), values.end());
    const JackknifeResult<float> fast = Jackknife<float>(values);
    const JackknifeResult<float> plain = Jackknife<float>(values, {}, JackknifeMethod::Literal);
    EXPECT_EQ(plain.wholeStdDev, fast.wholeStdDev);
    EXPECT_EQ(plain.stdDev, fast.stdDev);
  }
}

TEST(ValueTypeKernels, SinglePrecisionDriftsWhereDoubleDoesNot) {
  TempDir dir;
  const std::string file = dir.write("limit.dat", skewedRows(5460, 5460, 0, 2, 6));
  const json single = json::parse(runCli({"-q", "--format", "json", "-s", "1", "-t", "2", file}).out);
  const json twice = json::parse(runCli({"-q", "--format", "json", "--precision", "double", "-s", "1", "-t", "2", file}).out);
  ASSERT_EQ(single["precision"], "single");  // the dialogue's limit: 5,460 observations of two fields
  ASSERT_EQ(single["absolute"]["method"], "trimmed mean and jackknife");
  const double s = single["absolute"]["standard_deviation"].get<double>();
  const double d = twice["absolute"]["standard_deviation"].get<double>();
  // The single jackknife's cancellation shows in the fifth digit or so; the
  // double one matches the reference to far better than that.
  EXPECT_GT(std::fabs(s - d) / d, 1e-6);
  compareWithReference(file, 1, 2, 1e-10);
}

}  // namespace
}  // namespace errscope::testing
