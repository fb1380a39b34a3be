// Threads that cannot be started never hang or fail a run: under a process
// limit (RLIMIT_NPROC, as another user when the tests run as root) and with
// thread starts refused in-process, 1, 2 and 15 threads asked for give the
// JSON of a run without limits, byte for byte, with one note on standard
// error when not one thread could start beside the first.  The default
// count is the cores the process may use, and a small file runs on one.
#include <gtest/gtest.h>
#include <grp.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cli_run.h"
#include "support/input_sources.h"
#include "core/thread_pool.h"
#include "core/usable_cores.h"
#include "support/child_process.h"
#include "support/scenario.h"
#include "support/temp_dir.h"

namespace errscope::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* NoThreadNote =
    "errscope: note: no thread could be started besides the first (Resource temporarily unavailable); the run went "
    "on on one thread\n";
constexpr uid_t Nobody = 65534;

// n observations with heavy-tailed errors (Student's t, 2 degrees of
// freedom), so both series go through the jackknife.
std::string HeavyTailedFile(int n) {
  std::mt19937_64 random(11);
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

std::vector<std::string> JsonArgs(unsigned threads, const std::string& data) {
  return {"-q", "--format", "json", "--precision", "double", "--agreement", "--threads", std::to_string(threads),
          "-s", "1", "-t", "2", data};
}

struct LimitedRun {
  int status = -1;   // exit status, or -2 when the child could not take the limit
  std::string output, json;
};

// The built program under RLIMIT_NPROC = 1 (no thread can start): as the
// user nobody when the tests run as root (root is not held to the limit).
LimitedRun RunWithoutThreads(const fs::path& dir, const std::vector<std::string>& args) {
  const fs::path out = dir / "limited.json";
  fs::remove(out);
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipeFds[1], STDERR_FILENO);
    ::close(pipeFds[0]);
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(Nobody) != 0 || ::setuid(Nobody) != 0))
      ::_exit(120);
    const rlimit one{1, 1};
    if (::setrlimit(RLIMIT_NPROC, &one) != 0) ::_exit(120);
    std::vector<std::string> all = args;
    all.insert(all.end() - 1, {"-o", out.string()});
    std::vector<char*> argv{const_cast<char*>(ERRSCOPE_BINARY)};
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The leak check at the end would need a thread of its own.
    char noLeakCheck[] = "ASAN_OPTIONS=detect_leaks=0";
    char* env[] = {noLeakCheck, nullptr};
    ::execve(ERRSCOPE_BINARY, argv.data(), env);
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  LimitedRun run;
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) run.output.append(buffer, static_cast<std::size_t>(n));
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? (WEXITSTATUS(status) == 120 ? -2 : WEXITSTATUS(status)) : 128 + WTERMSIG(status);
  std::ifstream in(out);
  run.json.assign(std::istreambuf_iterator<char>(in), {});
  return run;
}

TEST(ThreadLimits, UnderAProcessLimitEveryThreadCountGivesTheUnlimitedJson) {
  TempDir dir;
  fs::permissions(dir.path(), fs::perms::all);  // the user nobody writes its results there
  const std::string data = dir.write("t2.dat", HeavyTailedFile(100'000));
  fs::permissions(data, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const CliRun unlimited = runCli(JsonArgs(1, data));
  ASSERT_EQ(unlimited.status, 0) << unlimited.err;
  for (const unsigned threads : {1u, 2u, 15u}) {
    SCOPED_TRACE(std::to_string(threads) + " threads asked for");
    const LimitedRun limited = RunWithoutThreads(dir.path(), JsonArgs(threads, data));
    if (limited.status == -2) GTEST_SKIP() << "the child cannot change to the user nobody or take RLIMIT_NPROC here";
    EXPECT_EQ(limited.status, 0) << limited.output;
    EXPECT_EQ(limited.json, unlimited.out);
    EXPECT_EQ(limited.output, threads > 1 ? NoThreadNote : "");
  }
}

// Compressed data are read by the reading thread itself where their own
// thread cannot start: the same JSON, and nothing to say.
TEST(ThreadLimits, CompressedDataAreReadWithoutTheirThread) {
  TempDir dir;
  fs::permissions(dir.path(), fs::perms::all);
  const std::string text = HeavyTailedFile(100'000);
  const std::string plain = dir.write("t2.dat", text), gzip = dir.write("t2.dat.gz", GzipOf(text));
  for (const std::string& path : {plain, gzip})
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const CliRun unlimited = runCli(JsonArgs(1, plain));
  ASSERT_EQ(unlimited.status, 0) << unlimited.err;
  const LimitedRun limited = RunWithoutThreads(dir.path(), JsonArgs(1, gzip));
  if (limited.status == -2) GTEST_SKIP() << "the child cannot change to the user nobody or take RLIMIT_NPROC here";
  EXPECT_EQ(limited.status, 0) << limited.output;
  EXPECT_EQ(limited.output, "");
  std::string json = limited.json;
  const std::size_t at = json.find(gzip);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(json.replace(at, gzip.size(), plain), unlimited.out);
}

// Some threads start, or none: the same JSON, and the note only for none.
TEST(ThreadLimits, ThreadsThatStartCarryTheRunWithTheSameBits) {
  TempDir dir;
  const std::string data = dir.write("t2.dat", HeavyTailedFile(100'000));
  const CliRun unlimited = runCli(JsonArgs(1, data));
  ASSERT_EQ(unlimited.status, 0) << unlimited.err;
  struct Unlimit {
    ~Unlimit() { LimitThreadStartsForTesting(-1); }
  } unlimit;
  for (const int starts : {0, 1, 5})
    for (const unsigned threads : {2u, 7u, 15u}) {
      SCOPED_TRACE(std::to_string(starts) + " may start, " + std::to_string(threads) + " asked for");
      LimitThreadStartsForTesting(starts);
      const CliRun limited = runCli(JsonArgs(threads, data));
      EXPECT_EQ(limited.status, 0);
      EXPECT_EQ(limited.out, unlimited.out);
      EXPECT_EQ(limited.err, starts == 0 ? NoThreadNote : "");
    }
}

// The 31 trees run on one thread by default, agreement measures and all:
// with no thread allowed to start, nothing is missed and nothing is said.
TEST(ThreadLimits, ASmallFileRunsOnOneThreadByDefault) {
  struct Unlimit {
    ~Unlimit() { LimitThreadStartsForTesting(-1); }
  } unlimit;
  LimitThreadStartsForTesting(0);
  const std::string trees = examplesDir() + "/trees.csv";
  const CliRun byDefault = runCli({"-q", "--agreement", "-s", "3", "-t", "4", trees});
  EXPECT_EQ(byDefault.status, 0);
  EXPECT_EQ(byDefault.err, "");
  const CliRun asked = runCli({"-q", "--agreement", "--threads", "4", "-s", "3", "-t", "4", trees});
  EXPECT_EQ(asked.out, byDefault.out);
  EXPECT_EQ(asked.err, NoThreadNote);
}

// A process allowed two processors counts two cores.
TEST(ThreadLimits, TheDefaultCountFollowsTheAffinityMask) {
  cpu_set_t mask;
  ASSERT_EQ(::sched_getaffinity(0, sizeof mask, &mask), 0);
  if (CPU_COUNT(&mask) < 2 || UsableCores() < 2) GTEST_SKIP() << "fewer than 2 usable cores here";
  const pid_t pid = ::fork();
  if (pid == 0) {
    cpu_set_t two;
    CPU_ZERO(&two);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu)
      if (CPU_ISSET(cpu, &mask)) CPU_SET(cpu, &two), ++taken;
    if (::sched_setaffinity(0, sizeof two, &two) != 0) ::_exit(100);
    ::_exit(static_cast<int>(UsableCores()));
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
}

}  // namespace
}  // namespace errscope::testing
