// A data file's values as the decimals written, end to end: the ties and
// the differences decided on them by default, the binary values with
// --binary-values (as the bindings take their arrays).
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "cli_run.h"
#include "support/scenario.h"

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

}  // namespace
}  // namespace errscope::testing
