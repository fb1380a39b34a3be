// A data file's values as the decimals written, end to end: the ties and
// the differences decided on them by default, the binary values with
// --binary-values (as the bindings take their arrays).
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "cli_run.h"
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
// less 0.3): the Passing–Bablok intercept is the exact rational over the
// decimals rounded once, so the single one is the double one rounded to
// float, whatever the precision the values are held in.
TEST(DecimalData, PassingBablokInterceptDoesNotDependOnThePrecision) {
  TempDir dir;
  std::mt19937 random(2027);
  std::string rows;
  char line[64];
  for (int i = 0; i < 120; ++i) {
    const int standard = 80 + static_cast<int>(random() % 90);  // tenths
    const int tested = static_cast<int>((standard * 102 + 50) / 100) - 3 + static_cast<int>(random() % 7) - 3;
    std::snprintf(line, sizeof line, "%d.%d %d.%d\n", standard / 10, standard % 10, tested / 10, tested % 10);
    rows += line;
  }
  const std::string file = dir.write("haemoglobin.dat", rows);
  const json single = Agreement({"--precision", "single", "-s", "1", "-t", "2", file});
  const json twice = Agreement({"-s", "1", "-t", "2", file});
  const json& s = single["agreement"]["passing_bablok"];
  const json& d = twice["agreement"]["passing_bablok"];
  ASSERT_TRUE(d["intercept"].is_number());
  EXPECT_EQ(s["intercept"].get<float>(), static_cast<float>(d["intercept"].get<double>()));
  EXPECT_EQ(s["slope"].get<float>(), static_cast<float>(d["slope"].get<double>()));
  for (int k = 0; k < 2; ++k)
    EXPECT_EQ(s["intercept_interval"][k].get<float>(), static_cast<float>(d["intercept_interval"][k].get<double>()));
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
  EXPECT_NE(j["warnings"][0].get<std::string>().find("line 1"), std::string::npos);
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
