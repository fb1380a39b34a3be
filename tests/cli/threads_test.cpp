// The command line on several threads gives the bits of one: the same JSON,
// byte for byte, for 1, 2, 3, 7 and 15 threads, in both precisions, on files
// long enough that every parallel kernel splits its work (the errors, the
// radix sort, the normal scores, the blocked sums, the jackknife's passes)
// and with both error series through the jackknife, the agreement measures
// too; and the same failure, the first in the file, when several
// observations fail.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cli_run.h"
#include "support/temp_dir.h"

namespace errscope::testing {
namespace {

constexpr unsigned ThreadCounts[] = {2, 3, 7, 15};

// n observations whose errors follow Student's t with 2 degrees of freedom,
// (2u − 1)/√(2u(1 − u)) for uniform u: heavy tails in both series.
std::string StudentT2File(int n, unsigned seed) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> unit(0, 1);
  std::ostringstream text;
  text.precision(10);
  for (int i = 0; i < n; ++i) {
    const double standard = 50 + 100 * unit(random);
    double u = unit(random);
    while (u == 0) u = unit(random);
    text << standard << ' ' << standard - (2 * u - 1) / std::sqrt(2 * u * (1 - u)) << '\n';
  }
  return text.str();
}

void ExpectSameOnEveryThreadCount(const std::string& path, const char* precision, bool agreement = false) {
  const auto run = [&](unsigned threads) {
    std::vector<std::string> args{"--format", "json", "--precision", precision, "--threads", std::to_string(threads),
                                  "-s", "1", "-t", "2", path};
    if (agreement) args.push_back("--agreement");
    return runCli(args);
  };
  const CliRun one = run(1);
  ASSERT_EQ(one.status, 0) << one.err;
  const nlohmann::json result = nlohmann::json::parse(one.out);
  for (const char* series : {"absolute", "percent"})
    ASSERT_EQ(result[series]["method"], "trimmed mean and jackknife") << series;
  if (agreement) {
    ASSERT_TRUE(result["agreement"]["passing_bablok"]["slope"].is_number());
  }
  for (const unsigned threads : ThreadCounts) {
    const CliRun many = run(threads);
    EXPECT_EQ(many.status, 0) << many.err;
    EXPECT_EQ(many.out, one.out) << threads << " threads";
  }
}

TEST(CommandLineThreads, DoublePrecisionGivesTheSameJsonForEveryThreadCount) {
  TempDir dir;
  ExpectSameOnEveryThreadCount(dir.write("t2.dat", StudentT2File(300'000, 5)), "double");
}

TEST(CommandLineThreads, SinglePrecisionGivesTheSameJsonForEveryThreadCount) {
  TempDir dir;
  ExpectSameOnEveryThreadCount(dir.write("t2.dat", StudentT2File(70'000, 6)), "single");
}

// Passing–Bablok beside the other agreement measures, and within them the
// merge sorts in leaves of 32,768 and their pieces, the samples each piece
// draws, the blocked sums: 100,000 observations make four leaves.
TEST(CommandLineThreads, AgreementMeasuresAreTheSameForEveryThreadCount) {
  TempDir dir;
  const std::string path = dir.write("t2.dat", StudentT2File(100'000, 8));
  ExpectSameOnEveryThreadCount(path, "double", true);
  ExpectSameOnEveryThreadCount(path, "single", true);
}

// The bootstrap's resamples and jackknife groups on the threads, with the
// decision levels and Linnet's weighted Deming: the same JSON for every
// thread count and for the same seed run after run; another seed other
// intervals.
TEST(CommandLineThreads, BootstrapIntervalsAreTheSameForEveryThreadCountAndSeed) {
  TempDir dir;
  const std::string path = dir.write("t2.dat", StudentT2File(400, 9));
  for (const char* precision : {"double", "single"}) {
    SCOPED_TRACE(precision);
    const auto run = [&](unsigned threads, const char* seed) {
      return runCli({"--format", "json", "--precision", precision, "--threads", std::to_string(threads), "-s", "1",
                     "-t", "2", "--agreement", "--decision-levels", "60,100,140", "--deming", "weighted",
                     "--bootstrap", "120", "--seed", seed, path});
    };
    const CliRun one = run(1, "17");
    ASSERT_EQ(one.status, 0) << one.err;
    const nlohmann::json boot = nlohmann::json::parse(one.out)["agreement"]["bootstrap"];
    ASSERT_TRUE(boot["passing_bablok_slope_interval"].is_array()) << boot;
    ASSERT_EQ(boot["jackknife_samples"], 100);
    for (const unsigned threads : {1u, 2u, 3u, 7u, 15u}) EXPECT_EQ(run(threads, "17").out, one.out) << threads;
    EXPECT_NE(run(3, "18").out, one.out);
  }
}

// Standards of 0 on lines 70,001 and 150,001, in different parts of the
// errors' work: every thread count names the first.
TEST(CommandLineThreads, TheFirstFailingObservationIsNamedForEveryThreadCount) {
  std::string text = StudentT2File(200'000, 7);
  for (const std::size_t line : {70'001u, 150'001u}) {
    std::size_t at = 0;
    for (std::size_t l = 1; l < line; ++l) at = text.find('\n', at) + 1;
    text.replace(at, text.find('\n', at) - at, "1E308 -1E308");
  }
  TempDir dir;
  const std::string path = dir.write("overflows.dat", text);
  for (const unsigned threads : {1u, 2u, 7u, 15u}) {
    const CliRun run = runCli({"--precision", "double", "--threads", std::to_string(threads), "-s", "1", "-t", "2", path});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "errscope: Overflow: standard - tested on line 70001 is beyond the double-precision range\n")
        << threads << " threads";
  }
}

}  // namespace
}  // namespace errscope::testing
