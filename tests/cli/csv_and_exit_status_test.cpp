// The CSV format (a heading and one line per analysis, appendable) and the
// exit statuses of the built program: 0 success, 1 the analysis failed with
// the dialogue's message and its cause, 2 a usage error.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "cli_run.h"
#include "support/in_directory.h"
#include "support/scenario.h"
#include "support/temp_dir.h"

namespace errscope::testing {
namespace {

std::string trees() { return examplesDir() + "/trees.dat"; }

std::vector<std::string> splitCsvLine(const std::string& line) {
  std::vector<std::string> cells;
  std::string cell;
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') cell += '"', ++i;
    else if (c == '"') quoted = !quoted;
    else if (c == ',' && !quoted) cells.push_back(cell), cell.clear();
    else cell += c;
  }
  cells.push_back(cell);
  return cells;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> rows;
  std::istringstream in(text);
  for (std::string row; std::getline(in, row);) rows.push_back(row);
  return rows;
}

TEST(CsvFormat, AHeadingAndOneLinePerAnalysisThatAppends) {
  TempDir dir;
  const std::string runs = (dir.path() / "runs.csv").string();
  const std::string data = dir.write("named.dat", "10 11\n20 19\n30 32\n40 41\n50 48\n60 63\n70 69\n");
  ASSERT_EQ(runCli({"--format", "csv", "-o", runs, "-s", "3", "-t", "4,1", trees()}).status, 0);
  ASSERT_EQ(runCli({"--format", "csv", "-o", runs, "--append", "-s", "1", "-t", "2", "--names", "std,say \"so\"",
                    data})
                .status,
            0);
  std::ifstream in(runs);
  const std::vector<std::string> rows = lines(std::string(std::istreambuf_iterator<char>(in), {}));
  ASSERT_EQ(rows.size(), 4u);
  const std::vector<std::string> heading = splitCsvLine(rows[0]);
  EXPECT_EQ(heading.front(), "file");
  EXPECT_EQ(heading.back(), "warning");
  const auto column = [&](const std::string& name) {
    return static_cast<std::size_t>(std::find(heading.begin(), heading.end(), name) - heading.begin());
  };
  for (std::size_t r = 1; r < rows.size(); ++r) EXPECT_EQ(splitCsvLine(rows[r]).size(), heading.size()) << rows[r];
  const std::vector<std::string> volume = splitCsvLine(rows[1]), girth = splitCsvLine(rows[2]),
                                 appended = splitCsvLine(rows[3]);
  EXPECT_EQ(volume[column("tested_field")], "4");
  // 83.1 / 31, the mean of the decimal differences, correctly rounded to
  // double (Python's fractions) and shown to the shortest round trip
  EXPECT_EQ(volume[column("absolute_bias")], "2.6806451612903226");
  EXPECT_EQ(volume[column("absolute_method")], "normal theory");
  // The logical constants read.csv (R) and pandas both take as logical (R 4.2.2
  // read.csv gives logical for TRUE and FALSE, character for true and false).
  EXPECT_EQ(volume[column("absolute_bias_significant")], "TRUE");
  EXPECT_EQ(volume[column("percent_bias_significant")], "TRUE");
  EXPECT_EQ(girth[column("tested_field")], "1");
  EXPECT_EQ(girth[column("absolute_verdict")], "non-normal");
  EXPECT_EQ(girth[column("absolute_method")], "trimmed mean and jackknife");
  EXPECT_EQ(appended[column("tested_name")], "say \"so\"");
  EXPECT_NE(rows[3].find(",\"say \"\"so\"\"\","), std::string::npos) << rows[3];
  EXPECT_EQ(appended[column("observations")], "7");
  EXPECT_EQ(appended[column("precision")], "double");
}

// Text cells a spreadsheet would take for a formula (OWASP's CSV injection
// list: =, +, -, @, tab, carriage return at the start) read back as text
// behind an apostrophe, inside quotes; numbers, negative ones too, stay
// numbers.  (Tabs and carriage returns of a name are shown as glyphs before
// they reach a document, so only the other four are names here.)
TEST(CsvFormat, CellsThatWouldReadAsFormulasAreWrittenAsText) {
  TempDir dir;
  const std::string data = dir.write("=data.csv", "=1+1,@SUM(A1),+cmd,-2+3\n10,11,7,1\n20,19,8,2\n30,32,6,3\n40,41,9,4\n");
  InDirectory here(dir.path());
  const CliRun run = runCli({"-q", "--format", "csv", "-s", "=1+1", "-t", "@SUM(A1),+cmd,-2+3", "=data.csv"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> rows = lines(run.out);
  ASSERT_EQ(rows.size(), 4u);
  const std::vector<std::string> heading = splitCsvLine(rows[0]);
  const auto column = [&](const std::string& name) {
    return static_cast<std::size_t>(std::find(heading.begin(), heading.end(), name) - heading.begin());
  };
  const char* tested[] = {"'@SUM(A1)", "'+cmd", "'-2+3"};
  for (std::size_t r = 1; r < rows.size(); ++r) {
    SCOPED_TRACE(rows[r]);
    const std::vector<std::string> cells = splitCsvLine(rows[r]);
    EXPECT_EQ(cells[column("file")], "'=data.csv");
    EXPECT_EQ(cells[column("standard_name")], "'=1+1");
    EXPECT_EQ(cells[column("tested_name")], tested[r - 1]);
    EXPECT_EQ(rows[r].rfind("\"'=data.csv\",", 0), 0u);
    EXPECT_NE(rows[r].find(",\"" + std::string(tested[r - 1]) + "\","), std::string::npos);
  }
  // The second tested field lies below the standard: its bias (tested -
  // standard) is a negative number, written as one.
  const std::string bias = splitCsvLine(rows[2])[column("absolute_bias")];
  ASSERT_FALSE(bias.empty());
  EXPECT_EQ(bias.front(), '-');
  EXPECT_NE(rows[2].find("," + bias + ","), std::string::npos) << "unquoted";
}

struct Outcome {
  int status;
  std::string err;
};

// The built program with its standard error kept (standard output dropped).
Outcome runProgram(const std::string& args) {
  const std::string command = std::string(ERRSCOPE_BINARY) + " " + args + " 2>&1 >/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  std::string err;
  std::array<char, 256> buffer;
  for (std::size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) err.append(buffer.data(), got);
  const int status = ::pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, err};
}

TEST(ExitStatus, SuccessFailedAnalysisAndUsageError) {
  TempDir dir;
  const std::string huge = dir.write("huge.dat", "10 11\n20 19\n30 32\n3E38 -3E38\n");
  const std::string few = dir.write("few.dat", "10 11\n20 19\n");
  const std::string short_ = dir.write("short.dat", "10 11\n20 19\n30\n");
  const std::string missing = dir.write("missing.dat", "10 11\n20 x\n30 32\n40 41\n");
  const std::string big = dir.write("big.dat", "10 11\n20 19\n30 4E38\n");
  const struct Case {
    const char* name;
    std::string args;
    int status;
    std::string err;  // standard error, exactly or (ending in "…") its start
  } cases[] = {
      {"an analysis", "-q -s 3 -t 4 " + trees(), 0, ""},
      {"help", "--help", 0, ""},
      {"no such file", "-s 1 -t 2 " + dir.path().string() + "/none.dat", 1,
       "errscope: File not found: " + dir.path().string() + "/none.dat\n"},
      {"an error beyond the single range", "--precision single -s 1 -t 2 " + huge, 1,
       "errscope: Overflow: standard - tested on line 4 is beyond the single-precision range\n"},
      {"too few rows", "-s 1 -t 2 " + few, 1,
       "errscope: An analysis needs at least 3 rows of data; this file has too few. (" + few + " has 2)\n"},
      {"a short last row", "-s 1 -t 2 " + short_, 1, "errscope: Data file line 3 holds 1 value, not 2: " + short_ + "\n"},
      {"a missing value", "-s 1 -t 2 " + missing, 1,
       "errscope: Missing value \"x\" in data file line 2, field 2; --missing skip leaves such observations out: " +
           missing + "\n"},
      {"a value beyond the single range", "--precision single -s 1 -t 2 " + big, 1,
       "errscope: Data file line 3, field 2: \"4E38\" is beyond the single-precision range; --precision double "
       "holds it: " +
           big + "\n"},
      {"an output file that cannot be written", "-s 3 -t 4 -o " + dir.path().string() + "/none/out.txt " + trees(), 1,
       "errscope: cannot write " + dir.path().string() + "/none/out.txt: No such file or directory\n"},
      {"an unknown option", "-s 1 -t 2 --frobnicate " + trees(), 2,
       "errscope: The following argument was not expected: --frobnicate\n"
       "Try 'errscope --help' for more information.\n"},
      {"a field the file lacks", "-s 1 -t 9 " + trees(), 2, "errscope: tested field 9…"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = runProgram(c.args);
    EXPECT_EQ(outcome.status, c.status);
    if (c.err.size() >= 3 && c.err.compare(c.err.size() - 3, 3, "…") == 0)
      EXPECT_EQ(outcome.err.rfind(c.err.substr(0, c.err.size() - 3), 0), 0u) << outcome.err;
    else
      EXPECT_EQ(outcome.err, c.err);
  }
}

}  // namespace
}  // namespace errscope::testing
