// --subject FIELD and --replicates: Bland and Altman's (2007) worked example
// read from a file gives the published limits; the command line's agreement
// block equals the library's given the same subjects; the subject field by
// name, by number and as texts in any numbering; a missing subject stops the
// run or leaves its observation out, as does a missing value its subject;
// each group's subjects with --by; and the refusals.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <string>
#include <vector>

#include "analysis/analyse.h"
#include "cli_run.h"
#include "results/json_document.h"
#include "support/agreement_data.h"
#include "support/temp_dir.h"

namespace errscope::testing {
namespace {

using nlohmann::json;

// The ejection fraction table as a file: the subject as `label(subject)`,
// the radionuclide (tested) and impedance (standard) values as printed.
template <typename Label>
std::string EjectionFile(Label label) {
  std::string text = "patient,rv,ic\n";
  for (const SubjectPair& p : EjectionFraction) {
    char line[96];
    std::snprintf(line, sizeof line, ",%.2f,%.2f\n", p.rv, p.ic);
    text += label(p.subject) + line;
  }
  return text;
}

std::string Plain(std::uint32_t subject) { return std::to_string(subject); }

json JsonRun(const std::vector<std::string>& args) {
  std::vector<std::string> all = {"-q", "--agreement", "--format", "json"};
  all.insert(all.end(), args.begin(), args.end());
  const CliRun run = runCli(all);
  EXPECT_EQ(run.status, 0) << run.err;
  return run.status == 0 ? json::parse(run.out) : json();
}

// The published figures, to the digits printed: varying, the bias 0.6021667
// and the SD of one difference 0.99062408 (Bland and Altman 2007, section
// 4); fixed, the bias 0.7092, SD 1.0517 and within-subject variances 0.1379
// (IC) and 0.1072 (RV) (Bland and Altman 1999, section 5.2; 1.0517 from
// their rounded components, the exact ones give 1.05185).
TEST(RepeatedMeasures, TheWorkedExampleGivesThePublishedLimits) {
  TempDir dir;
  const std::string file = dir.write("ejection.csv", EjectionFile(Plain));
  const json varying = JsonRun({"-s", "ic", "-t", "rv", "--subject", "patient", file})["agreement"]["repeated_measures"];
  EXPECT_EQ(varying["replicates"], "varying");
  EXPECT_EQ(varying["subjects"], 12);
  EXPECT_EQ(varying["pairs"], 60);
  EXPECT_NEAR(varying["bias"].get<double>(), 0.6021667, 5e-8);
  EXPECT_NEAR(varying["standard_deviation"].get<double>(), 0.99062408, 5e-8);
  const json fixed = JsonRun({"-s", "ic", "-t", "rv", "--subject", "patient", "--replicates", "FIXED", file})["agreement"]
                         ["repeated_measures"];
  EXPECT_EQ(fixed["replicates"], "fixed");
  EXPECT_NEAR(fixed["bias"].get<double>(), 0.7092, 5e-5);
  EXPECT_NEAR(fixed["standard_within_variance"].get<double>(), 0.1379, 5e-5);
  EXPECT_NEAR(fixed["tested_within_variance"].get<double>(), 0.1072, 5e-5);
  EXPECT_NEAR(fixed["standard_deviation"].get<double>(), 1.0517, 2e-4);
}

// The field by name and by number, and subjects as texts of another
// numbering (texts that look alike but differ: "7" and "07" two subjects,
// as --by has them), give the same document.
TEST(RepeatedMeasures, TheSubjectFieldByNameByNumberAndAsTexts) {
  TempDir dir;
  const std::string plain = dir.write("plain.csv", EjectionFile(Plain));
  const std::string texts = dir.write("texts.csv", EjectionFile([](std::uint32_t s) {
    return s == 7 ? std::string("07") : s == 8 ? std::string("7") : "\"patient " + std::to_string(s * 5 % 13) + "\"";
  }));
  const json byName = JsonRun({"-s", "ic", "-t", "rv", "--subject", "patient", plain});
  ASSERT_FALSE(byName.is_null());
  EXPECT_EQ(JsonRun({"-s", "3", "-t", "2", "--subject", "1", plain}), byName);
  json byTexts = JsonRun({"-s", "ic", "-t", "rv", "--subject", "Patient", texts});
  byTexts["file"] = byName["file"];
  EXPECT_EQ(byTexts, byName);
}

// The command line's agreement block is the library's for the same values
// and subjects (numbered otherwise), every member, in both precisions and
// both models: the command line with --binary-values, as the library takes
// arrays (on the decimals written the ties and differences are the exact
// decimal ones, DecimalData in decimal_data_test.cpp).
TEST(RepeatedMeasures, TheCommandLineEqualsTheLibrary) {
  TempDir dir;
  const std::string file = dir.write("ejection.csv", EjectionFile(Plain));
  std::vector<std::string> rv, ic;
  std::vector<std::uint32_t> subjects;
  for (const SubjectPair& p : EjectionFraction) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", p.rv);
    rv.emplace_back(text);
    std::snprintf(text, sizeof text, "%.2f", p.ic);
    ic.emplace_back(text);
    subjects.push_back(1000 - 3 * p.subject);
  }
  for (const ReplicateModel model : {ReplicateModel::Varying, ReplicateModel::Fixed})
    for (const Precision precision : {Precision::Double, Precision::Single}) {
      const bool single = precision == Precision::Single;
      const std::string modelName(ReplicateModelName(model));
      SCOPED_TRACE(modelName + (single ? " single" : " double"));
      const json cli = JsonRun({"--binary-values", "-s", "ic", "-t", "rv", "--subject", "patient", "--replicates",
                                modelName, "--precision", single ? "single" : "double", file});
      AnalysisOptions options;
      options.precision = precision;
      options.agreement = true;
      options.subjects = subjects;
      options.replicates = model;
      // The values as the reader reads them: the nearest of each type to the text.
      std::vector<double> x, y;
      std::vector<float> xf, yf;
      for (std::size_t i = 0; i < rv.size(); ++i) {
        x.push_back(std::strtod(ic[i].c_str(), nullptr)), y.push_back(std::strtod(rv[i].c_str(), nullptr));
        xf.push_back(std::strtof(ic[i].c_str(), nullptr)), yf.push_back(std::strtof(rv[i].c_str(), nullptr));
      }
      const auto values = [&](const std::vector<double>& d, const std::vector<float>& f) -> ValuesSpan {
        return single ? ValuesSpan(std::span<const float>(f)) : ValuesSpan(std::span<const double>(d));
      };
      const NamedSeries tested{{2, "rv"}, values(y, yf)};
      const std::vector<Analysis> analyses = Analyse({{3, "ic"}, values(x, xf)}, std::span(&tested, 1), options);
      const json library = json::parse(JsonDocument(std::vector<AnalysisResult>{analyses.front().result}));
      ASSERT_TRUE(cli["agreement"]["repeated_measures"].is_object());
      EXPECT_EQ(cli["agreement"], library["agreement"]);
    }
}

// A missing subject stops the run naming its line and field, or with
// --missing skip leaves its observation out; a missing value leaves its
// subject out too (subject 13's one pair, whose standard is missing).
TEST(RepeatedMeasures, MissingSubjectsAndValues) {
  TempDir dir;
  std::string text = EjectionFile(Plain);
  const std::size_t fourth = text.find("\n1,7.12");
  text.replace(fourth + 1, 1, "NA");  // line 5
  text += "13,5.00,NA\n,5.10,4.90\n";  // lines 62 and 63
  const std::string file = dir.write("missing.csv", text);
  const CliRun stopped = runCli({"-q", "--agreement", "-s", "ic", "-t", "rv", "--subject", "patient", file});
  EXPECT_EQ(stopped.status, 1);
  EXPECT_EQ(stopped.err, "errscope: Missing value \"NA\" in data file line 5, field 1; --missing skip leaves such "
                         "observations out: " + file + "\n");
  const json skipped = JsonRun({"-s", "ic", "-t", "rv", "--subject", "patient", "--missing", "skip", file});
  EXPECT_EQ(skipped["left_out"], json::parse(R"({"observations": 3, "first_lines": [5, 62, 63]})"));
  const json& m = skipped["agreement"]["repeated_measures"];
  EXPECT_EQ(m["subjects"], 12);
  EXPECT_EQ(m["pairs"], 59);
  // The same limits as the file without those lines.
  std::string without = EjectionFile(Plain);
  without.erase(without.find("\n1,7.12") + 1, std::string("1,7.12,6.57\n").size());
  EXPECT_EQ(JsonRun({"-s", "ic", "-t", "rv", "--subject", "patient", dir.write("without.csv", without)})["agreement"]
               ["repeated_measures"],
            m);
}

// With --by each group's limits are those of its rows alone, a missing
// subject left out of its group with --missing skip.
TEST(RepeatedMeasures, EachGroupsSubjects) {
  TempDir dir;
  // Subjects 1 to 6 at site A, 7 to 12 at B, interleaved; line 3's subject missing.
  std::string grouped = "site,patient,rv,ic\n", a = "patient,rv,ic\n", b = a;
  for (std::size_t i = 0; i < EjectionFraction.size(); ++i) {
    const SubjectPair& p = EjectionFraction[i];
    char values[64];
    std::snprintf(values, sizeof values, ",%.2f,%.2f\n", p.rv, p.ic);
    const bool siteA = p.subject <= 6;
    const std::string subject = i == 1 ? "" : std::to_string(p.subject);
    grouped += (siteA ? "A," : "B,") + subject + values;
    if (i != 1) (siteA ? a : b) += subject + values;
  }
  const json records = JsonRun({"-s", "ic", "-t", "rv", "--subject", "patient", "--by", "site", "--missing", "skip",
                            dir.write("grouped.csv", grouped)});
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0]["group"], "A");
  EXPECT_EQ(records[0]["left_out"], json::parse(R"({"observations": 1, "first_lines": [3]})"));
  EXPECT_EQ(records[0]["agreement"]["repeated_measures"]["subjects"], 6);
  EXPECT_EQ(records[1]["agreement"]["repeated_measures"]["pairs"], 30);
  const std::vector<std::string> alone = {"-s", "ic", "-t", "rv", "--subject", "patient"};
  for (const auto& [k, file] : {std::pair{0, dir.write("a.csv", a)}, std::pair{1, dir.write("b.csv", b)}}) {
    std::vector<std::string> args = alone;
    args.push_back(file);
    EXPECT_EQ(records[k]["agreement"], JsonRun(args)["agreement"]) << k;
  }
}

TEST(RepeatedMeasures, Refusals) {
  TempDir dir;
  const std::string file = dir.write("e.csv", "site,patient,rv,ic\nA,1,7.83,6.57\nA,1,7.42,5.62\nB,2,6.16,4.06\n");
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"--agreement", "--subject", "patient", "--replicates", "constant"},
       "--replicates: \"constant\" is not one of varying, fixed"},
      {{"--agreement", "--subject", "ic"}, "the subject field and the standard field are the same (field 4)"},
      {{"--agreement", "--subject", "4"}, "the subject field and the standard field are the same (field 4)"},
      {{"--agreement", "--subject", "rv"}, "the subject field and the tested field are the same (field 3)"},
      {{"--agreement", "--subject", "site", "--by", "1"},
       "the subject field and the group field are the same (field 1)"},
      {{"--agreement", "--subject", "visit"},
       "subject field \"visit\": no field has that name (the fields are site, patient, rv, ic)"},
      {{"--agreement", "--subject", ""}, "subject field \"\": no field has that name (the fields are site, patient, rv, ic)"},
      {{"--subject", "patient"}, "--subject requires --agreement"},
      {{"--agreement", "--replicates", "fixed"}, "--replicates requires --subject"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"-q", "-s", "ic", "-t", "rv"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back(file);
    const CliRun run = runCli(args);
    EXPECT_EQ(run.status, 2) << c.message;
    EXPECT_EQ(run.err, std::string("errscope: ") + c.message + "\nTry 'errscope --help' for more information.\n");
  }
}

}  // namespace
}  // namespace errscope::testing
