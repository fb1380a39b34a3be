// The command line reading `-` (standard input, a pipe or a file) and
// compressed files: the JSON of the plain file byte for byte but for the
// file's name; a truncated file refused with its offset; an output that is
// the file on standard input refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_run.h"
#include "support/input_sources.h"
#include "support/temp_dir.h"

namespace errscope::testing {
namespace {

// Enough rows for both series to go through the jackknife and the threads to split.
std::string Rows() {
  std::string text = "reference;method\n";
  for (int i = 0; i < 40'000; ++i)
    text += std::to_string(50 + i % 97) + "," + std::to_string(i % 13) + ";" + std::to_string(50 + i % 89) + "," +
            std::to_string(i % 7) + "\n";
  return text;
}

std::string WithName(std::string json, const std::string& from, const std::string& to) {
  const std::string member = "\"file\": \"" + from + "\"";
  const std::size_t at = json.find(member);
  return at == std::string::npos ? json : json.replace(at, member.size(), "\"file\": \"" + to + "\"");
}

const std::vector<std::string> Args = {"--format", "json", "--decimal-comma", "-s", "reference", "-t", "method"};

CliRun RunOn(const std::string& file) {
  std::vector<std::string> args = Args;
  args.push_back(file);
  return runCli(args);
}

TEST(StandardInputAndCompressedFiles, GiveThePlainFilesJson) {
  TempDir dir;
  const std::string text = Rows();
  const std::string plainPath = dir.write("data.csv", text);
  const CliRun plain = RunOn(plainPath);
  ASSERT_EQ(plain.status, 0) << plain.err;
  const struct Case {
    const char* name;
    std::string bytes;
    bool standardInput;
  } cases[] = {
      {"data.csv.gz", GzipOf(text), false},    {"data.csv.zst", ZstdOf(text), false},
      {"gzip.csv", GzipOf(text), false},       {"pipe", text, true},
      {"gzip on a pipe", GzipOf(text), true},  {"zstd on a pipe", ZstdOf(text), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CliRun run;
    if (c.standardInput) {
      const PipedStandardInput input(c.bytes, {4096, 1, 100'000});
      run = RunOn("-");
      EXPECT_EQ(WithName(run.out, "-", plainPath), plain.out);
    } else {
      const std::string path = dir.write(c.name, c.bytes);
      run = RunOn(path);
      EXPECT_EQ(WithName(run.out, path, plainPath), plain.out);
    }
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
  }
  // Standard input that is the file itself.
  const FileStandardInput input(plainPath);
  EXPECT_EQ(WithName(RunOn("-").out, "-", plainPath), plain.out);
}

TEST(StandardInputAndCompressedFiles, FaultsNameTheFileOrStandardInput) {
  TempDir dir;
  const std::string text = Rows();
  const std::string gzip = GzipOf(text);
  const std::string cut = dir.write("cut.csv.gz", gzip.substr(0, gzip.size() / 2));
  const CliRun truncated = RunOn(cut);
  EXPECT_EQ(truncated.status, 1);
  EXPECT_EQ(truncated.err, "errscope: The data file is truncated: its gzip data end after " +
                               std::to_string(gzip.size() / 2) + " bytes, before their stream does: " + cut + "\n");
  const PipedStandardInput input("reference;method\n1;2\n3;4x\n");
  const CliRun fault = RunOn("-");
  EXPECT_EQ(fault.status, 1);
  EXPECT_EQ(fault.err, "errscope: Data file line 3, field 2: \"4x\" is not a number: standard input\n");
}

// The outputs are never the data: with `-`, standard input where it is a
// file; a pipe is no file an output could be.
TEST(StandardInputAndCompressedFiles, AnOutputThatIsTheFileOnStandardInputIsRefused) {
  TempDir dir;
  const std::string data = dir.write("data.csv", Rows());
  std::vector<std::string> args = Args;
  args.insert(args.end(), {"-o", data, "-"});
  {
    const FileStandardInput input(data);
    const CliRun run = runCli(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')),
              "errscope: -o " + data + " and standard input, which the data are read from, are the same file");
  }
  const PipedStandardInput input(Rows());
  const std::string other = (dir.path() / "results.json").string();
  args[args.size() - 2] = other;
  const CliRun run = runCli(args);
  EXPECT_EQ(run.status, 0) << run.err;
}

}  // namespace
}  // namespace errscope::testing
