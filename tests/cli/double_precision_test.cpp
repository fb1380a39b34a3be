// The command line's double precision, end to end, against an independent
// binary128 computation of the same definitions (tests/support/
// binary128_reference.h): the file's decimals read exactly, every member of the JSON
// output within 1e-12 relative, the t value and the normal scores Boost.Math's
// exact quantiles, the critical value and the tolerance factor those of the
// actual n; on the shipped data, on 100,000 generated observations,
// and on errors of 1e8 with a spread of 0.035, where the one-pass formulas of
// single precision lose every digit.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <boost/math/distributions/normal.hpp>
#include <boost/math/distributions/students_t.hpp>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "analysis/rules.h"
#include "results/csv_document.h"
#include "cli_run.h"
#include "format/number_format.h"
#include "support/binary128_reference.h"
#include "support/scenario.h"
#include "support/temp_dir.h"
#include "stats/exact_tolerance_factor.h"
#include "tables/simulated_normality_table.h"

namespace errscope::testing {
namespace {

using nlohmann::json;
namespace ref = errscope::reference;
using ref::Quad;

struct ReferenceSeries {
  Quad r = 0;
  bool normal = true;
  Quad bias = 0, stdDev = 0, confidence = 0, prediction = 0, tolerance = 0, meanSquareError = 0;
};

// Boost.Math's normal quantiles of Filliben's plotting positions (computed in
// binary128 and rounded), the scores whose correlation the program reports.
std::vector<double> ExactScores(std::size_t n) {
  const boost::math::normal standard;
  std::vector<double> scores(n);
  for (std::size_t i = 1; i <= n / 2; ++i) {
    const double z = boost::math::quantile(standard, static_cast<double>(ref::PlottingPosition(i, n)));
    scores[i - 1] = z;
    scores[n - i] = -z;
  }
  return scores;
}

ReferenceSeries Reference(std::vector<double> errors, double criticalR, double t, double factor) {
  std::sort(errors.begin(), errors.end());
  const std::size_t n = errors.size();
  const Quad nq = static_cast<Quad>(n);
  ReferenceSeries s;
  s.r = ref::Correlation(errors, ExactScores(n));
  s.normal = static_cast<double>(s.r) >= criticalR;
  if (s.normal) {
    s.bias = ref::Mean(errors);
    s.stdDev = ref::StdDev(errors);
  } else {
    const std::size_t trim = std::max<std::size_t>(1, (n + 5) / 10);
    s.bias = ref::TrimmedMean(errors, trim);
    s.stdDev = n <= 300 ? ref::LiteralJackknife(errors) : ref::CentredJackknife(errors);
  }
  s.confidence = s.stdDev * t / ref::Sqrt(nq);
  s.prediction = s.stdDev * t * ref::Sqrt(1 / nq + 1);
  s.tolerance = s.stdDev * factor;
  s.meanSquareError = s.bias * s.bias + s.stdDev * s.stdDev;
  return s;
}

void ExpectClose(const json& program, Quad expected, const char* what) {
  ASSERT_TRUE(program.is_number()) << what;
  EXPECT_LE(ref::RelativeError(program.get<double>(), expected), 1e-12)
      << what << ": " << program.get<double>() << " against " << static_cast<double>(expected);
}

// A decimal text ("-12.5", "3.25e-05") in binary128: its digits as a whole
// number (exact below 10^34) scaled by its power of ten, so within a few
// units of 2^-113 relative of the decimal written.
Quad QuadOfDecimal(const std::string& text) {
  Quad whole = 0;
  int exponent = 0;
  std::size_t i = 0;
  const bool negative = text[0] == '-';
  if (text[0] == '-' || text[0] == '+') ++i;
  bool point = false;
  for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
    if (text[i] == '.') {
      point = true;
      continue;
    }
    whole = whole * 10 + (text[i] - '0');
    if (point) --exponent;
  }
  if (i < text.size()) exponent += std::atoi(text.c_str() + i + 1);
  Quad power = 1;
  for (int k = 0; k < std::abs(exponent); ++k) power *= 10;
  const Quad value = exponent < 0 ? whole / power : whole * power;
  return negative ? -value : value;
}

// The file's two fields as the decimals written (binary128), the program's
// double run, and the reference compared member by member: the errors are
// the exact decimal differences rounded once to double, as the program
// takes them.
void CompareWithReference(const std::string& file, int standardField, int testedField) {
  std::vector<Quad> standard, tested;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::vector<Quad> row;
    for (std::string v; fields >> v;) row.push_back(QuadOfDecimal(v));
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

  // The critical value and the factor for the actual n, each tested against
  // its own reference (simulated_normality_table_test.cpp,
  // exact_tolerance_factor_test.cpp).
  const double criticalR = SimulatedCriticalValueFor(n, 6).r;
  const double factor = ExactToleranceFactor(static_cast<double>(n), 0.95, 0.95);
  const double t = boost::math::quantile(boost::math::complement(boost::math::students_t(static_cast<double>(n - 1)), 0.025));
  EXPECT_EQ(j["absolute"]["critical_value"].get<double>(), criticalR);
  EXPECT_EQ(j["critical_value_source"], "simulated");
  EXPECT_EQ(j["tolerance_factor"].get<double>(), factor);
  EXPECT_EQ(j["tolerance_factor_source"], "exact");
  EXPECT_NEAR(j["t_value"].get<double>(), t, 1e-14 * t);

  std::vector<double> absolute(n), percent(n);
  for (std::size_t i = 0; i < n; ++i) {
    absolute[i] = static_cast<double>(standard[i] - tested[i]);
    percent[i] = static_cast<double>((standard[i] - tested[i]) / standard[i] * 100);
  }
  const std::pair<const char*, ReferenceSeries> series[] = {{"absolute", Reference(absolute, criticalR, t, factor)},
                                                            {"percent", Reference(percent, criticalR, t, factor)}};
  for (const auto& [name, r] : series) {
    SCOPED_TRACE(name);
    const json& s = j[name];
    ExpectClose(s["correlation"], r.r, "correlation");
    EXPECT_EQ(s["verdict"], r.normal ? "normal" : "non-normal");
    ExpectClose(s["bias"], -r.bias, "bias");
    ExpectClose(s["standard_deviation"], r.stdDev, "standard deviation");
    ExpectClose(s["bias_confidence_half_width"], r.confidence, "confidence half-width");
    ExpectClose(s["prediction_half_width"], r.prediction, "prediction half-width");
    ExpectClose(s["tolerance_half_width"], r.tolerance, "tolerance half-width");
    ExpectClose(s["mean_square_error"], r.meanSquareError, "mean square error");
  }
}

// n observations "standard tested" whose errors are skewed (exponential, mean
// 0): tested = standard · (1 + relative · x) + absolute · x; both series are
// judged not normal.  `digits` significant digits per value.
std::string SkewedRows(int n, std::uint64_t seed, double relative, double absolute, int digits) {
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

TEST(DoublePrecision, ShippedDataAgreeWithBinary128) {
  for (int tested : {4, 1, 2}) {  // normal theory; the jackknife for the absolute errors of 1 and 2
    SCOPED_TRACE(tested);
    CompareWithReference(examplesDir() + "/trees.dat", 3, tested);
  }
}

TEST(DoublePrecision, HundredThousandObservationsAgreeWithBinary128) {
  TempDir dir;
  const std::string file = dir.write("large.dat", SkewedRows(100000, 20261222, 0.05, 0.5, 9));
  CompareWithReference(file, 1, 2);
  const json j = json::parse(runCli({"-q", "--format", "json", "-s", "1", "-t", "2", file}).out);
  EXPECT_EQ(j["precision"], "double") << "double is the default beyond the dialogue's limits";
  EXPECT_EQ(j["absolute"]["method"], "trimmed mean and jackknife");
  EXPECT_EQ(j["percent"]["method"], "trimmed mean and jackknife");
}

// Errors about 1e8 with a spread of 0.035: the one-pass S2 − S1²/n of single
// precision (and of double storage) would give an SD wrong in the first digit.
TEST(DoublePrecision, LargeOffsetSmallSpreadAgreesWithBinary128) {
  TempDir dir;
  const std::string file = dir.write("offset.dat",
                                     "300000000.5 200000000.5\n300000001 200000000.99\n300000002 200000001.97\n"
                                     "300000003 200000002.96\n300000004 200000003.95\n300000005 200000004.9\n");
  CompareWithReference(file, 1, 2);
  const json j = json::parse(runCli({"-q", "--precision", "double", "--format", "json", "-s", "1", "-t", "2", file}).out);
  EXPECT_NEAR(j["absolute"]["standard_deviation"].get<double>(), 0.0354495, 5e-8);
}

TEST(DoublePrecision, SinglePrecisionDriftsWhereDoubleDoesNot) {
  TempDir dir;
  const std::string file = dir.write("limit.dat", SkewedRows(5460, 5460, 0, 2, 6));
  const json single =
      json::parse(runCli({"-q", "--format", "json", "--precision", "single", "-s", "1", "-t", "2", file}).out);
  const json twice = json::parse(runCli({"-q", "--format", "json", "-s", "1", "-t", "2", file}).out);
  ASSERT_EQ(single["precision"], "single");  // the dialogue's limit: 5,460 observations of two fields
  ASSERT_EQ(twice["precision"], "double");   // the default
  ASSERT_EQ(single["absolute"]["method"], "trimmed mean and jackknife");
  const double s = single["absolute"]["standard_deviation"].get<double>();
  const double d = twice["absolute"]["standard_deviation"].get<double>();
  // The single jackknife's cancellation shows in the fifth digit or so; the
  // double one matches the reference.
  EXPECT_GT(std::fabs(s - d) / d, 1e-6);
  CompareWithReference(file, 1, 2);
}

// Files of 1001 and 5000 observations, past the last rows of both tables:
// double precision takes the exact tolerance factor and the simulated critical
// value for the actual n and names their sources in every format; single
// precision keeps the tables' rows (the limit row's 1.960, the row for 100's
// .987).
TEST(DoublePrecision, FactorAndCriticalValueForTheActualN) {
  struct Case {
    int n;
    double factor;  // K(n, .95, .95), mpmath at 40 digits (tools/fixtures/exact_tolerance_factors.py)
  };
  for (const Case& c : {Case{1001, 2.036074088556782596}, Case{5000, 1.9929903484319954695}}) {
    SCOPED_TRACE(c.n);
    TempDir dir;
    const std::string file = dir.write("n.dat", SkewedRows(c.n, static_cast<std::uint64_t>(c.n), 0, 2, 6));
    const auto run = [&](const char* precision, const char* format) {
      const CliRun r = runCli({"-q", "--precision", precision, "--format", format, "-s", "1", "-t", "2", file});
      EXPECT_EQ(r.status, 0) << r.err;
      return r.out;
    };
    const json j = json::parse(run("double", "json"));
    const double critical = SimulatedCriticalValueFor(static_cast<std::size_t>(c.n), 6).r;
    EXPECT_NEAR(j["tolerance_factor"].get<double>(), c.factor, 1e-14 * c.factor);
    EXPECT_EQ(j["tolerance_factor_source"], "exact");
    EXPECT_EQ(j["absolute"]["critical_value"].get<double>(), critical);
    EXPECT_GT(critical, 0.998);
    EXPECT_EQ(j["critical_value_source"], "simulated");
    EXPECT_TRUE(j["warnings"].empty());

    const std::string csv = run("double", "csv");
    EXPECT_NE(csv.find(",critical_value,tolerance_factor_source,critical_value_source,absolute_correlation,"),
              std::string::npos);
    EXPECT_NE(csv.find("," + ShortestDecimal(j["tolerance_factor"].get<double>(), Precision::Double) + "," +
                       ShortestDecimal(critical, Precision::Double) + ",exact,simulated,"),
              std::string::npos)
        << csv;
    std::string shownCritical = FormatNumber(static_cast<float>(critical));
    shownCritical.erase(0, shownCritical.find_first_not_of(' '));
    shownCritical.erase(shownCritical.find_last_not_of(' ') + 1);
    EXPECT_NE(run("double", "screen").find("Table r =  " + shownCritical + "\n"), std::string::npos);

    const json single = json::parse(run("single", "json"));
    EXPECT_EQ(single["tolerance_factor"].get<float>(), 1.96f);
    EXPECT_EQ(single["absolute"]["critical_value"].get<float>(), 0.987f);
    EXPECT_EQ(single["tolerance_factor_source"], "table row");
    EXPECT_EQ(single["critical_value_source"], "table row");
    EXPECT_NE(run("single", "csv").find(",1.96,0.987,table row,table row,"), std::string::npos);
  }
}

// Past the last simulated row (100,000 observations) the critical value is
// that row's, and every output says so.
TEST(DoublePrecision, WarnsPastTheLastSimulatedRow) {
  TempDir dir;
  const std::string file = dir.write("large.dat", SkewedRows(100001, 7, 0, 2, 6));
  const auto run = [&](const char* format) {
    return runCli({"-q", "--precision", "double", "--format", format, "-s", "1", "-t", "2", file});
  };
  const CliRun asJson = run("json"), csv = run("csv"), screen = run("screen");
  ASSERT_EQ(asJson.status, 0) << asJson.err;
  const std::string warning = std::string(BeyondSimulatedRowsWarning);
  const json j = json::parse(asJson.out);
  EXPECT_EQ(j["warnings"], json::array({warning}));
  EXPECT_EQ(j["absolute"]["critical_value"].get<double>(), SimulatedCriticalValueFor(100000, 6).r);
  EXPECT_NE(csv.out.find("," + warning + "\n"), std::string::npos);
  EXPECT_NE(screen.out.find("\nPrecision: double\n\n" + warning + "\n"), std::string::npos) << screen.out;
  for (const CliRun* r : {&asJson, &csv, &screen}) EXPECT_EQ(r->err, "errscope: warning: " + warning + "\n");
}

// Every output names how its quantiles were computed, and single precision
// chosen beyond the dialogue's limits (6,000 observations of two fields) is
// warned of in every output and on standard error.
TEST(DoublePrecision, OutputsNameTheQuantilesAndWarnOfSinglePrecisionBeyondTheLimits) {
  TempDir dir;
  const std::string small = dir.write("small.dat", SkewedRows(40, 1, 0, 2, 6));
  const std::string large = dir.write("large.dat", SkewedRows(6000, 2, 0, 2, 6));
  const auto run = [](const std::string& file, const char* precision, const char* format) {
    return runCli({"-q", "--precision", precision, "--format", format, "-s", "1", "-t", "2", file});
  };
  for (const auto& [precision, quantiles] : {std::pair{"single", "approximate (Abramowitz and Stegun 26.2.23 and 26.7.5)"},
                                             std::pair{"double", "exact (Boost.Math)"}}) {
    SCOPED_TRACE(precision);
    const CliRun asJson = run(small, precision, "json"), csv = run(small, precision, "csv");
    EXPECT_EQ(json::parse(asJson.out)["quantiles"].get<std::string>().rfind(quantiles, 0), 0u);
    EXPECT_NE(csv.out.find("," + std::string(quantiles)), std::string::npos) << csv.out;
    EXPECT_EQ(asJson.err, "");
    EXPECT_TRUE(json::parse(asJson.out)["warnings"].empty());
  }
  const std::string warning = "loses digits as the file grows; --precision double holds them.";
  const CliRun asJson = run(large, "single", "json"), csv = run(large, "single", "csv"), screen = run(large, "single", "screen");
  ASSERT_EQ(asJson.status, 0) << asJson.err;
  EXPECT_NE(json::parse(asJson.out)["warnings"][0].get<std::string>().find(warning), std::string::npos);
  EXPECT_NE(csv.out.find(warning + "\n"), std::string::npos) << csv.out;
  EXPECT_NE(screen.out.find("\n\nSingle precision beyond the dialogue's limits " + warning + "\n"), std::string::npos);
  for (const CliRun* r : {&asJson, &csv, &screen}) EXPECT_NE(r->err.find("errscope: warning: "), std::string::npos);
  EXPECT_EQ(run(large, "double", "json").err, "");
}

}  // namespace
}  // namespace errscope::testing
