// The agreement block in every output: asked for with --agreement, written
// from the one result, each member the kernel's own value over the decimals
// written (so a member mapped to the wrong field shows), named by the
// convention d = tested − standard; null, empty and absent without it.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

#include "cli_run.h"
#include "stats/concordance.h"
#include "stats/deming_regression.h"
#include "stats/limits_of_agreement.h"
#include "stats/passing_bablok.h"
#include "stats/proportional_bias.h"
#include "support/scenario.h"
#include "support/temp_dir.h"

namespace errscope::testing {
namespace {

using nlohmann::json;

std::string Trees() { return examplesDir() + "/trees.dat"; }

// The trees' volume (field 3) and predicted volume (field 4), as doubles.
void TreesColumns(std::vector<double>& standard, std::vector<double>& tested) {
  std::ifstream in(Trees());
  for (double girth, height, volume, predicted; in >> girth >> height >> volume >> predicted;) {
    standard.push_back(volume);
    tested.push_back(predicted);
  }
}

void ExpectBounds(const json& j, const Interval<double>& expected) {
  ASSERT_TRUE(j.is_array() && j.size() == 2) << j;
  EXPECT_EQ(j[0].get<double>(), expected.lower);
  EXPECT_EQ(j[1].get<double>(), expected.upper);
}

TEST(AgreementOutput, JsonMembersAreTheKernelsValues) {
  const CliRun run = runCli({"-q", "--agreement", "--deming-ratio", "2", "--level", ".1", "--precision", "double",
                             "--format", "json", "-s", "3", "-t", "4", Trees()});
  ASSERT_EQ(run.status, 0) << run.err;
  const json a = json::parse(run.out)["agreement"];
  std::vector<double> x, y;
  TreesColumns(x, y);
  // The trees are measured to one decimal: the kernels over the decimals.
  const PairedPoints pairs = SortedScaledPairs(x, y, 1);
  const PointScale scale{1};
  const double alpha = 0.1;
  EXPECT_EQ(a["difference"], "tested - standard");
  EXPECT_EQ(a["level"].get<double>(), alpha);

  const ProportionalBiasResult<double> pb = ProportionalBias<double>(pairs, alpha, {}, false, DifferenceReference::Standard, scale);
  EXPECT_EQ(a["proportional_bias"]["slope"].get<double>(), pb.slope);
  EXPECT_EQ(a["proportional_bias"]["intercept"].get<double>(), pb.intercept);
  ExpectBounds(a["proportional_bias"]["slope_interval"], pb.slopeInterval);
  EXPECT_EQ(a["proportional_bias"]["p_value"].get<double>(), pb.pValue);
  const KendallTauResult<double> h = Heteroscedasticity<double>(pairs, alpha, {}, DifferenceReference::Standard, scale);
  EXPECT_EQ(a["heteroscedasticity"]["kendall_tau"].get<double>(), h.tau);
  EXPECT_EQ(a["heteroscedasticity"]["significant"], h.significant);

  const LimitsOfAgreementResult<double> loa = LimitsOfAgreement<double>(pairs, alpha, {}, DifferenceScale::Absolute, DifferenceReference::Standard, scale);
  EXPECT_EQ(a["limits_of_agreement"]["bias"].get<double>(), loa.bias);
  EXPECT_GT(loa.bias, 0);  // the trees' prediction reads high: tested − standard is positive
  EXPECT_EQ(a["limits_of_agreement"]["lower"].get<double>(), loa.lower);
  EXPECT_EQ(a["limits_of_agreement"]["upper"].get<double>(), loa.upper);
  ExpectBounds(a["limits_of_agreement"]["lower_interval"], loa.lowerExact);
  ExpectBounds(a["limits_of_agreement"]["upper_interval_approximate"], loa.upperApproximate);

  const ConcordanceResult<double> c = Concordance<double>(pairs, alpha, {}, scale);
  EXPECT_EQ(a["concordance"]["rho"].get<double>(), c.rho);
  EXPECT_EQ(a["concordance"]["precision"].get<double>(), c.pearson);
  EXPECT_EQ(a["concordance"]["accuracy"].get<double>(), c.accuracy);
  ExpectBounds(a["concordance"]["interval"], c.interval);

  const DemingResult<double> d = DemingRegression<double>(pairs, 2, alpha, {}, false, scale);
  EXPECT_EQ(a["deming"]["error_ratio"].get<double>(), 2);
  EXPECT_EQ(a["deming"]["slope"].get<double>(), d.slope);
  ExpectBounds(a["deming"]["intercept_interval"], d.interceptInterval);

  const PassingBablokResult<double> p = PassingBablok<double>(pairs, alpha, {}, {}, PassingBablokScope::All, scale);
  EXPECT_EQ(a["passing_bablok"]["slope"].get<double>(), p.slope);
  EXPECT_EQ(a["passing_bablok"]["intercept"].get<double>(), p.intercept);
  ExpectBounds(a["passing_bablok"]["slope_interval"], p.slopeInterval);
  EXPECT_EQ(a["passing_bablok"]["cusum_statistic"].get<double>(), p.cusumStatistic);
  EXPECT_EQ(a["passing_bablok"]["linear"], p.linear);
}

// An undefined measure has null members; without --agreement the block is null.
TEST(AgreementOutput, UndefinedMeasuresAndNoBlock) {
  TempDir dir;
  // All standards equal: no regression on the standard has a meaning.
  const std::string file = dir.write("flat.dat", "5 4\n5 6\n5 5.5\n5 4.5\n");
  const json a = json::parse(runCli({"-q", "--agreement", "--format", "json", "-s", "1", "-t", "2", file}).out)["agreement"];
  EXPECT_TRUE(a["proportional_bias"]["slope"].is_null()) << a;
  EXPECT_TRUE(a["deming"]["slope"].is_null()) << a;
  EXPECT_TRUE(a["limits_of_agreement"]["bias"].is_number()) << a;
  EXPECT_TRUE(json::parse(runCli({"-q", "--format", "json", "-s", "3", "-t", "4", Trees()}).out)["agreement"].is_null());
}

TEST(AgreementOutput, CsvColumnsAndTheScreenBlock) {
  const CliRun csv = runCli({"-q", "--agreement", "--format", "csv", "-s", "3", "-t", "4", Trees()});
  std::istringstream lines(csv.out);
  std::string heading, row;
  std::getline(lines, heading);
  std::getline(lines, row);
  for (const char* column : {",agreement_difference,agreement_level,", ",agreement_limits_of_agreement_lower_interval_lower,",
                             ",agreement_passing_bablok_slope_interval_upper,", ",agreement_passing_bablok_linear,"})
    EXPECT_NE(heading.find(column), std::string::npos) << column;
  EXPECT_NE(row.find(",tested - standard,0.05,"), std::string::npos) << row;
  const CliRun plain = runCli({"-q", "--format", "csv", "-s", "3", "-t", "4", Trees()});
  EXPECT_EQ(plain.out.substr(0, plain.out.find('\n')), heading);  // the same columns, empty without --agreement

  const CliRun screen = runCli({"-q", "--agreement", "-s", "3", "-t", "4", Trees()});
  EXPECT_NE(screen.out.find("\n\nAGREEMENT: differences tested - standard, against the standard; intervals 95 %\n"),
            std::string::npos)
      << screen.out;
  EXPECT_NE(screen.out.find("\nLimits of agreement: 2.680645 -/+ 1.959964 x 2.774818 = "), std::string::npos);
  // (The block's heading, not the file's name, which the screen shows in upper case.)
  EXPECT_EQ(runCli({"-q", "-s", "3", "-t", "4", Trees()}).out.find("\nAGREEMENT:"), std::string::npos);
}

TEST(AgreementOutput, DemingRatioMustBePositive) {
  for (const char* ratio : {"0", "-1", "x", "1e999"}) {
    const CliRun run = runCli({"--agreement", "--deming-ratio", ratio, "-s", "3", "-t", "4", Trees()});
    EXPECT_EQ(run.status, 2) << ratio;
    EXPECT_NE(run.err.find("is not a positive number"), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace errscope::testing
