// A data file's values as the decimals written, end to end: the ties and
// the differences decided on them by default, the binary values with
// --binary-values (as the bindings take their arrays).
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "cli_run.h"
#include "support/passing_bablok_brute_force.h"
#include "support/scenario.h"
#include "support/temp_dir.h"

namespace errscope::testing {
namespace {

using nlohmann::json;

json Agreement(std::vector<std::string> args) {
  args.insert(args.begin(), {"-q", "--agreement", "--precision", "double", "--format", "json"});
  const CliRun run = runCli(args);
  EXPECT_EQ(run.status, 0) << run.err;
  return json::parse(run.out);
}

// The trees (one decimal): Kendall's τ-b of |d| and the volume is
// 0.131892585558154 with the ties of the decimals (Python's fractions over
// the decimals, pairs counted exactly) and 0.125 on the binary values, whose
// differences break ties; the mean difference 83.1/31 correctly rounded
// (Python's fractions) on the decimals, a unit in the last place away on the
// binary ones.
TEST(DecimalData, TheDecimalsByDefaultTheBinaryValuesOnRequest) {
  const std::string trees = examplesDir() + "/trees.csv";
  const json decimals = Agreement({"-s", "volume", "-t", "predicted", trees});
  const json binary = Agreement({"--binary-values", "-s", "volume", "-t", "predicted", trees});
  EXPECT_NEAR(decimals["agreement"]["heteroscedasticity"]["kendall_tau"].get<double>(), 0.131892585558154, 1e-15);
  EXPECT_EQ(binary["agreement"]["heteroscedasticity"]["kendall_tau"].get<double>(), 0.125);
  EXPECT_EQ(decimals["absolute"]["bias"].get<double>(), 2.6806451612903226);
  EXPECT_EQ(binary["absolute"]["bias"].get<double>(), 2.680645161290323);
  EXPECT_EQ(decimals["warnings"], json::array());
  EXPECT_EQ(binary["warnings"], json::array());
}

// A haemoglobin-like file (g/dL to one decimal, a method reading 2 % high
// less 0.3): Passing–Bablok's slope, intercept and intercept interval, and
// its bias at decision levels, are the exact brute force's over the decimals
// as rationals (support/passing_bablok_brute_force.h), rounded once to each
// precision, so the single ones are the double ones rounded to float; on the
// binary values the intercept's digits depend on the precision.
TEST(DecimalData, PassingBablokInterceptDoesNotDependOnThePrecision) {
  TempDir dir;
  std::mt19937 random(2027);
  std::string rows;
  std::vector<std::int64_t> x, y;  // tenths
  char line[64];
  for (int i = 0; i < 120; ++i) {
    const int standard = 80 + static_cast<int>(random() % 90);
    const int tested = (standard * 102 + 50) / 100 - 3 + static_cast<int>(random() % 7) - 3;
    std::snprintf(line, sizeof line, "%d.%d %d.%d\n", standard / 10, standard % 10, tested / 10, tested % 10);
    rows += line;
    x.push_back(standard), y.push_back(tested);
  }
  const std::string file = dir.write("haemoglobin.dat", rows);
  const BruteForcePassingBablok<double> exact = BruteForceOfDecimals<double>(x, y, 1, 0.05);
  const BruteForcePassingBablok<float> exactSingle = BruteForceOfDecimals<float>(x, y, 1, 0.05);
  ASSERT_TRUE(exact.defined && exact.intervalsDefined);
  ASSERT_EQ(exact.slope, 1);  // so the bias at every level is the intercept
  const std::vector<std::string> levels = {"--decision-levels", "10,12", "-s", "1", "-t", "2", file};
  std::vector<std::string> singleArgs = levels, binaryArgs = levels, binarySingleArgs = levels;
  singleArgs.insert(singleArgs.begin(), {"--precision", "single"});
  binaryArgs.insert(binaryArgs.begin(), "--binary-values");
  binarySingleArgs.insert(binarySingleArgs.begin(), {"--binary-values", "--precision", "single"});
  const json twice = Agreement(levels)["agreement"], single = Agreement(singleArgs)["agreement"];
  const json& d = twice["passing_bablok"];
  const json& s = single["passing_bablok"];
  EXPECT_EQ(d["intercept"].get<double>(), exact.intercept);
  EXPECT_EQ(s["intercept"].get<float>(), exactSingle.intercept);
  EXPECT_EQ(s["intercept"].get<float>(), static_cast<float>(d["intercept"].get<double>()));
  EXPECT_EQ(d["intercept_interval"][0].get<double>(), exact.interceptLow);
  EXPECT_EQ(d["intercept_interval"][1].get<double>(), exact.interceptHigh);
  EXPECT_EQ(s["intercept_interval"][0].get<float>(), exactSingle.interceptLow);
  EXPECT_EQ(s["intercept_interval"][1].get<float>(), exactSingle.interceptHigh);
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(twice["decision_levels"]["passing_bablok"]["bias"][k].get<double>(), exact.intercept);
    EXPECT_EQ(single["decision_levels"]["passing_bablok"]["bias"][k].get<float>(), exactSingle.intercept);
  }
  const json binary = Agreement(binaryArgs)["agreement"]["passing_bablok"];
  const json binarySingle = Agreement(binarySingleArgs)["agreement"]["passing_bablok"];
  EXPECT_NE(binarySingle["intercept"].get<float>(), static_cast<float>(binary["intercept"].get<double>()));
}

// A value with more digits than the scale holds: the binary values, and the
// note that says so and where, in every output.
TEST(DecimalData, AValueThatDoesNotFitFallsBackAndEveryOutputSaysSo) {
  TempDir dir;
  const std::string file =
      dir.write("long.dat", "1.5 1.6\n2.25 2.3\n3.1 3.3\n4.123456789012345678 4.2\n5 5.1\n6.2 6.1\n");
  const std::string note = "Decimals not kept:";
  const json j = Agreement({"-s", "1", "-t", "2", file});
  ASSERT_EQ(j["warnings"].size(), 1u);
  EXPECT_EQ(j["warnings"][0].get<std::string>().rfind(note, 0), 0u) << j["warnings"];
  // The scale of the 18 decimals of line 4 holds magnitudes below 2^50/10^18,
  // which 1.5 on line 1 exceeds.
  EXPECT_NE(j["warnings"][0].get<std::string>().find("at 18 decimals"), std::string::npos) << j["warnings"];
  EXPECT_NE(j["warnings"][0].get<std::string>().find("below 0.0011, which line 1 of the standard"), std::string::npos)
      << j["warnings"];
  const json binary = Agreement({"--binary-values", "-s", "1", "-t", "2", file});
  EXPECT_EQ(j["agreement"], binary["agreement"]);  // the binary values indeed
  for (const char* format : {"screen", "csv", "html"}) {
    SCOPED_TRACE(format);
    const CliRun run = runCli({"-q", "--agreement", "--format", format, "-s", "1", "-t", "2", file});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(note), std::string::npos);
  }
}

}  // namespace
}  // namespace errscope::testing
