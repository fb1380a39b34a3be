// The command line's files: no output may be the data file or another output
// (links followed), nor a directory, FIFO or device; a write that fails (a
// full disk, a file size limit) leaves every file as it was and says why;
// appends are whole records under a lock, with the CSV heading written once.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "cli/output_files.h"
#include "cli_run.h"
#include "support/in_directory.h"
#include "support/scenario.h"
#include "support/temp_dir.h"

namespace errscope::testing {
namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every entry of a directory with its size and a hash of its bytes (short
// enough to print when a test fails).
std::map<std::string, std::string> filesOf(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string bytes = entry.is_regular_file() ? contents(entry.path()) : "(not a file)";
    files[entry.path().filename().string()] =
        std::to_string(bytes.size()) + " bytes, hash " + std::to_string(std::hash<std::string>{}(bytes));
  }
  return files;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> rows;
  std::istringstream in(text);
  for (std::string row; std::getline(in, row);) rows.push_back(row);
  return rows;
}

const std::string Rows = "10,11\n20,19\n30,32\n40,41\n50,48\n60,63\n70,69\n";

TEST(OutputTargets, TheDataFileOrAnotherOutputIsAUsageErrorAndNothingIsWritten) {
  const struct Case {
    const char* name;
    std::vector<std::string> args;  // run in a folder holding v.dat, v.svg (data too), link.dat and hard.dat
  } cases[] = {
      {"results onto the data file", {"-o", "v.dat", "v.dat"}},
      {"results onto the data file, appended", {"--format", "csv", "--append", "-o", "v.dat", "v.dat"}},
      {"results onto the data file named in other letter case", {"-o", "v.dat", "V.DAT"}},
      {"results onto a symbolic link to the data file", {"-o", "link.dat", "v.dat"}},
      {"results onto a hard link to the data file", {"-o", "hard.dat", "v.dat"}},
      {"results onto the data file by another path", {"-o", "./sub/../v.dat", "v.dat"}},
      {"the figure onto the data file", {"--plot", "v.svg", "v.svg"}},
      {"the figure and the results one new file", {"-o", "x.svg", "--plot", "x.svg", "v.dat"}},
      {"the figure and the results one new file by two paths", {"-o", "sub/../x.svg", "--plot", "x.svg", "v.dat"}},
      {"a figure of several onto the results", {"-t", "2,1", "-s", "3", "--plot", "f.svg", "-o", "f-2.svg", "v.dat"}},
      {"the figures of one field named twice", {"-t", "2,2", "-s", "1", "--plot", "f.svg", "v.dat"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write("v.dat", "a,b,c\n" + std::string("1,2,3\n4,5,7\n7,8,8\n9,9,11\n"));
    dir.write("v.svg", "1,2,3\n4,5,7\n7,8,8\n9,9,11\n");
    fs::create_directory(dir.path() / "sub");
    fs::create_symlink("v.dat", dir.path() / "link.dat");
    fs::create_hard_link(dir.path() / "v.dat", dir.path() / "hard.dat");
    const auto before = filesOf(dir.path());
    InDirectory here(dir.path());
    std::vector<std::string> args = {"-q", "-s", "1", "-t", "2"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliRun run = runCli(args);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find("are the same file"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("--help"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(filesOf(dir.path()), before);
  }
}

TEST(OutputTargets, ADirectoryFifoOrDeviceIsRefusedBeforeAnythingIsOpened) {
  TempDir dir;
  const std::string data = dir.write("v.dat", Rows);
  const std::string fifo = (dir.path() / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A reader holds the FIFO open, so that a program that did open it would
  // write into it rather than wait.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  fs::create_directory_symlink(dir.path(), dir.path() / "folder-link");
  const struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {"results into a FIFO", {"-o", fifo}, "is a named pipe"},
      {"results appended to a FIFO", {"--append", "-o", fifo}, "is a named pipe"},
      {"results into a directory", {"-o", dir.path().string()}, "is a directory"},
      {"results into a link to a directory", {"-o", (dir.path() / "folder-link").string()}, "is a directory"},
      {"results into a device", {"-o", "/dev/null"}, "is a device"},
      {"a figure into a FIFO", {"--plot", fifo + ".svg"}, "is a named pipe"},
  };
  ASSERT_EQ(::mkfifo((fifo + ".svg").c_str(), 0600), 0);
  const int figureReader = ::open((fifo + ".svg").c_str(), O_RDONLY | O_NONBLOCK);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"-q", "-s", "1", "-t", "2"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back(data);
    const CliRun run = runCli(args);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("--help"), std::string::npos) << run.err;
  }
  char byte;
  EXPECT_EQ(::read(reader, &byte, 1), 0) << "nothing was written into the FIFO";
  EXPECT_EQ(::read(figureReader, &byte, 1), 0) << "nothing was written into the FIFO";
  ::close(reader);
  ::close(figureReader);
}

// The outputs that replace or extend an existing file: the JSON of three
// analyses of the trees is 3,858 bytes, their CSV records about 900, their
// screens about 4,000, the figure some 60,000.
struct Output {
  const char* name;
  std::vector<std::string> args;
  const char* file;
};
const Output Outputs[] = {
    {"JSON results", {"-t", "1,2,4", "--format", "json", "--agreement", "-o"}, "results.json"},
    {"a figure", {"-t", "4", "--plot"}, "fig.svg"},
    {"CSV appended", {"-t", "1,2,4", "--format", "csv", "--append", "-o"}, "runs.csv"},
    {"screen format appended", {"-t", "1,2,4", "--append", "-o"}, "runs.txt"},
};

// Runs every output into `folder`, which already holds an old file of each,
// and expects each to fail with `reason`, leaving the folder as it was.
void expectEveryFileKept(const fs::path& folder, const std::string& reason,
                         const std::map<std::string, std::string>& before) {
  for (const Output& o : Outputs) {
    SCOPED_TRACE(o.name);
    const std::string path = (folder / o.file).string();
    std::vector<std::string> args = {"-q", "-s", "3"};
    args.insert(args.end(), o.args.begin(), o.args.end());
    args.push_back(path);
    args.push_back(examplesDir() + "/trees.csv");
    const CliRun run = runCli(args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "errscope: cannot write " + path + ": " + reason + "\n");
    EXPECT_EQ(filesOf(folder), before) << "an old file changed, or a temporary file was left";
  }
}

// The CSV heading line of the program's results.
std::string CsvHeading() {
  const std::string csv = runCli({"-q", "-s", "3", "-t", "4", "--format", "csv", examplesDir() + "/trees.csv"}).out;
  return csv.substr(0, csv.find('\n') + 1);
}

// Old files of `size` bytes each; those appended to hold a record of their
// format (a CSV heading and a record of its cells, a result screen), so that
// the append is allowed and begins.
void writeOldOutputs(const fs::path& folder, std::size_t size) {
  const std::string heading = CsvHeading();
  const std::string commas(static_cast<std::size_t>(std::count(heading.begin(), heading.end(), ',')), ',');
  for (const Output& o : Outputs) {
    const std::string name = o.file;
    std::string old;
    if (name == "runs.csv") old = heading + std::string(size - heading.size() - commas.size() - 1, 'o') + commas;
    else if (name == "runs.txt") old = "ERRSCOPE\n" + std::string(size - 10, 'o');
    else old = std::string(size - 1, 'o');
    std::ofstream(folder / o.file, std::ios::binary) << old << '\n';
  }
}

TEST(FailedWrites, AFullDiskLeavesEveryFileAsItWasAndSaysWhy) {
  TempDir dir;
  const fs::path disk = dir.path() / "disk";
  fs::create_directory(disk);
  if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "no small tmpfs can be mounted here (" << std::strerror(errno) << "); the file size limit "
                 << "test below covers the same path";
  struct Unmount {
    fs::path at;
    ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
  } unmount{disk};
  // 8,000 bytes (room for the CSV heading) leave 192 in the last page of each
  // old file: an append begins, then fails.
  writeOldOutputs(disk, 8000);
  {  // fill the disk to its last byte
    const int fd = ::open((disk / "filler").c_str(), O_WRONLY | O_CREAT, 0600);
    const std::string block(4096, 'f');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    while (::write(fd, "f", 1) > 0) {
    }
    ASSERT_EQ(errno, ENOSPC);
    ::close(fd);
  }
  expectEveryFileKept(disk, "No space left on device", filesOf(disk));
}

TEST(FailedWrites, AFileSizeLimitLeavesEveryFileAsItWasAndSaysWhy) {
  TempDir dir;
  // A limit 100 bytes beyond the old files: an append begins, then fails, and
  // every new file stops part way.  The old files have room for the CSV
  // heading and a record of empty cells, and are smaller than a new document.
  const std::size_t OldSize = std::max<std::size_t>(3600, 2 * CsvHeading().size());
  writeOldOutputs(dir.path(), OldSize);
  const auto before = filesOf(dir.path());
  struct Limit {
    rlimit saved{};
    struct sigaction savedAction {};
    explicit Limit(rlim_t bytes) {
      ::getrlimit(RLIMIT_FSIZE, &saved);
      struct sigaction ignore {};
      ignore.sa_handler = SIG_IGN;
      ::sigaction(SIGXFSZ, &ignore, &savedAction);
      rlimit limited = saved;
      limited.rlim_cur = bytes;
      ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~Limit() {
      ::setrlimit(RLIMIT_FSIZE, &saved);
      ::sigaction(SIGXFSZ, &savedAction, nullptr);
    }
  } limit(OldSize + 100);
  expectEveryFileKept(dir.path(), "File too large", before);
}

// Starts the built program; returns its process id.
pid_t spawnProgram(const std::vector<std::string>& args) {
  std::vector<char*> argv = {const_cast<char*>(ERRSCOPE_BINARY)};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  EXPECT_EQ(::posix_spawn(&pid, ERRSCOPE_BINARY, nullptr, nullptr, argv.data(), environ), 0);
  return pid;
}

TEST(Appending, ConcurrentRunsWriteWholeRecordsAndOneHeading) {
  constexpr int Runs = 16;
  TempDir dir;
  const std::string data = examplesDir() + "/trees.csv";
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    const std::string csv = (dir.path() / ("runs" + std::to_string(round) + ".csv")).string();
    const std::string json = (dir.path() / ("runs" + std::to_string(round) + ".jsonl")).string();
    std::vector<pid_t> children;
    for (int k = 0; k < Runs; ++k) {
      children.push_back(spawnProgram({"-q", "-s", "3", "-t", "4,1", "--format", "csv", "--append", "-o", csv, data}));
      children.push_back(spawnProgram({"-q", "-s", "3", "-t", "4,1", "--format", "json", "--append", "-o", json, data}));
    }
    for (const pid_t child : children) {
      int status = -1;
      ::waitpid(child, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const std::vector<std::string> rows = lines(contents(csv));
    ASSERT_EQ(rows.size(), 1u + 2 * Runs);
    EXPECT_EQ(rows[0].rfind("file,file_sha256,group,by_field,by_name,failure,observations,", 0), 0u);
    for (std::size_t r = 1; r < rows.size(); ++r) {
      EXPECT_EQ(rows[r].rfind(data + ",,,,,,31,double,", 0), 0u) << rows[r];
      EXPECT_EQ(std::count(rows[r].begin(), rows[r].end(), ','), std::count(rows[0].begin(), rows[0].end(), ','));
    }
    const std::vector<std::string> documents = lines(contents(json));
    ASSERT_EQ(documents.size(), 2u * Runs);
    for (const std::string& line : documents) {
      const nlohmann::json analysis = nlohmann::json::parse(line);  // JSON Lines: one whole object per line
      EXPECT_EQ(analysis["observations"], 31);
    }
  }
}

// Another writer holds the lock while the program runs and writes a heading
// before it lets go: the program, which decides under the lock, must then
// write its record without one.
TEST(Appending, TheHeadingIsDecidedUnderTheLock) {
  TempDir dir;
  const std::string csv = dir.write("runs.csv", "");
  const int fd = ::open(csv.c_str(), O_WRONLY | O_APPEND);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  const pid_t child =
      spawnProgram({"-q", "-s", "3", "-t", "4", "--format", "csv", "--append", "-o", csv, examplesDir() + "/trees.csv"});
  ::usleep(300 * 1000);  // time to reach the lock (a later arrival sees the heading all the same)
  const std::string heading = lines(runCli({"-q", "-s", "3", "-t", "4", "--format", "csv",
                                            examplesDir() + "/trees.csv"}).out)[0] + "\n";
  ASSERT_EQ(::write(fd, heading.data(), heading.size()), static_cast<ssize_t>(heading.size()));
  ::flock(fd, LOCK_UN);
  ::close(fd);
  int status = -1;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const std::vector<std::string> rows = lines(contents(csv));
  ASSERT_EQ(rows.size(), 2u) << contents(csv);
  EXPECT_EQ(rows[0] + "\n", heading);
  EXPECT_EQ(rows[1].rfind(examplesDir() + "/trees.csv,,,,,,31,", 0), 0u) << rows[1];
}

TEST(Appending, EachFormatExtendsTheFileAsItsKindWants) {
  TempDir dir;
  InDirectory here(examplesDir());  // a short file name keeps the screen at 19 rows
  const std::string data = "trees.csv";
  const struct Case {
    const char* format;
    std::size_t lines;    // after two runs of one analysis each
    std::string between;  // where the second record begins
  } cases[] = {
      {"csv", 3, ",\n" + data + ",,,,,,31,"},  // the heading once
      {"json", 2, "}\n{\"file\":"},       // JSON Lines
      {"screen", 21 * 2 + 1, "Precision: double\n\f\nERRSCOPE\n"},  // 19 rows, an empty line, the precision
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    const std::string out = (dir.path() / (std::string("runs.") + c.format)).string();
    for (int run = 0; run < 2; ++run)
      ASSERT_EQ(runCli({"-q", "-s", "3", "-t", "4", "--format", c.format, "--append", "-o", out, data}).status, 0);
    const std::string all = contents(out);
    EXPECT_EQ(lines(all).size(), c.lines) << all;
    EXPECT_NE(all.find(c.between), std::string::npos) << all;
  }
}

constexpr uid_t Nobody = 65534;

// A file made by the user nobody: the function runs in a child that has
// become nobody.  False when the child cannot change user (not root).
template <typename Make>
bool MadeAsNobody(const Make& make) {
  if (::geteuid() != 0) return false;
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(Nobody) != 0 || ::setuid(Nobody) != 0) ::_exit(2);
    ::_exit(make() ? 0 : 1);
  }
  int status = -1;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// In a sticky folder that everyone may write, another user plants links at
// the outputs' names pointing at a file of the caller's: they are refused,
// as the kernel's protected-symlinks rule would (this machine's kernel may
// not apply it), and the file is untouched; the caller's own link there is
// followed as everywhere.
TEST(OutputTargets, AnotherUsersLinkInAStickyFolderIsNotFollowed) {
  TempDir dir;
  fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  const fs::path shared = dir.path() / "shared";
  fs::create_directory(shared);
  ::chmod(shared.c_str(), 01777);
  const std::string precious = dir.write("precious.txt", "mine\n");
  const bool planted = MadeAsNobody([&] {
    return ::symlink(precious.c_str(), (shared / "results.csv").c_str()) == 0 &&
           ::symlink(precious.c_str(), (shared / "fig.svg").c_str()) == 0;
  });
  if (!planted) GTEST_SKIP() << "the test cannot make a file as another user here (it needs root)";
  const std::string trees = examplesDir() + "/trees.csv";
  const std::string results = (shared / "results.csv").string();
  const std::vector<std::vector<std::string>> cases = {
      {"--format", "csv", "-o", results}, {"--format", "csv", "--append", "-o", results},
      {"--plot", (shared / "fig.svg").string()}};
  for (const std::vector<std::string>& c : cases) {
    SCOPED_TRACE(c.back());
    std::vector<std::string> args = {"-q", "-s", "3", "-t", "4"};
    args.insert(args.end(), c.begin(), c.end());
    args.push_back(trees);
    const CliRun run = runCli(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(c.back() + " is a symbolic link of another user (uid 65534) in " + shared.string() +
                           ", a sticky folder that everyone may write: it is not followed"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(contents(precious), "mine\n");
    EXPECT_TRUE(fs::is_symlink(c.back()));
  }
  const std::string own = dir.write("own.csv", "old\n");
  fs::create_symlink(own, shared / "own.csv");
  EXPECT_EQ(runCli({"-q", "-s", "3", "-t", "4", "--format", "csv", "-o", (shared / "own.csv").string(), trees}).status, 0);
  EXPECT_EQ(contents(own).rfind("file,file_sha256,group,by_field,by_name,failure,observations,", 0), 0u);
  EXPECT_TRUE(fs::is_symlink(shared / "own.csv"));
}

// Every output's folder is checked before the data file is read: the
// message is the folder's, not the data's fault on line 2.
TEST(OutputTargets, AFolderThatTakesNoFileIsToldBeforeTheDataAreRead) {
  TempDir dir;
  const std::string data = dir.write("faulty.dat", "1 2\n3 abc\n4 5\n6 8\n");
  const std::string file = dir.write("file", "");
  const struct Case {
    std::vector<std::string> args;
    std::string path, reason;
  } cases[] = {
      {{"-o"}, (dir.path() / "none/out.json").string(), "No such file or directory"},
      {{"-t", "2", "--plot"}, (dir.path() / "none/fig.svg").string(), "No such file or directory"},
      {{"-o"}, file + "/out.json", "Not a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::vector<std::string> args = {"-q", "-s", "1", "-t", "2"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back(c.path);
    args.push_back(data);
    const CliRun run = runCli(args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "errscope: cannot write " + c.path + ": " + c.reason + "\n");
  }
}

int renameCalls = 0, failingRename = 0;

int RenameFailingOnce(const char* from, const char* to) {
  if (++renameCalls == failingRename) {
    errno = EIO;
    return -1;
  }
  return ::rename(from, to);
}

// Three files replaced together (the JSON and two figures), the first,
// second or third rename failing: those already renamed are put back, and
// the folder is as it was, old files byte for byte, no temporary file or
// backup left; with no old files, no file is left at all.
TEST(FailedWrites, AFailedRenameAmongSeveralOutputsPutsBackThoseDone) {
  struct Restore {
    ~Restore() { SetRenameForTesting(nullptr); }
  } restore;
  for (const bool oldFiles : {true, false})
    for (int failing = 1; failing <= 3; ++failing) {
      SCOPED_TRACE(std::string(oldFiles ? "old files, " : "no old files, ") + "rename " + std::to_string(failing));
      TempDir dir;
      if (oldFiles)
        for (const char* name : {"results.json", "fig-4.svg", "fig-1.svg"}) dir.write(name, std::string(name) + " old\n");
      const auto before = filesOf(dir.path());
      renameCalls = 0;
      failingRename = failing;
      SetRenameForTesting(RenameFailingOnce);
      const CliRun run = runCli({"-q", "-s", "3", "-t", "4,1", "--format", "json", "-o",
                                 (dir.path() / "results.json").string(), "--plot", (dir.path() / "fig.svg").string(),
                                 examplesDir() + "/trees.csv"});
      SetRenameForTesting(nullptr);
      EXPECT_EQ(run.status, 1);
      EXPECT_NE(run.err.find(": Input/output error\n"), std::string::npos) << run.err;
      EXPECT_EQ(filesOf(dir.path()), before);
    }
}

// A file bound over the target (as a container's volumes are) cannot be
// renamed over: it is written in place, once the other outputs are in
// place, and not at all when one of them fails.
TEST(FailedWrites, AMountPointIsWrittenInPlaceLast) {
  TempDir dir;
  const std::string bound = dir.write("bound.json", "old\n");
  const std::string source = dir.write("source.json", "bound in\n");
  if (::mount(source.c_str(), bound.c_str(), nullptr, MS_BIND, nullptr) != 0)
    GTEST_SKIP() << "no file can be bind-mounted here (" << std::strerror(errno) << ")";
  struct Unmount {
    std::string at;
    ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
  } unmount{bound};
  const std::vector<std::string> args = {"-q", "-s", "3", "-t", "4", "--format", "json", "-o", bound, "--plot",
                                         (dir.path() / "fig.svg").string(), examplesDir() + "/trees.csv"};
  struct Restore {
    ~Restore() { SetRenameForTesting(nullptr); }
  } restore;
  renameCalls = 0;
  failingRename = 1;
  SetRenameForTesting(RenameFailingOnce);
  const auto before = filesOf(dir.path());
  EXPECT_EQ(runCli(args).status, 1);
  SetRenameForTesting(nullptr);
  EXPECT_EQ(filesOf(dir.path()), before);
  EXPECT_EQ(contents(bound), "bound in\n");

  const CliRun run = runCli(args);
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string json = runCli({"-q", "-s", "3", "-t", "4", "--format", "json", examplesDir() + "/trees.csv"}).out;
  EXPECT_EQ(contents(bound), json);
  EXPECT_EQ(contents(source), json);  // the same file
  for (const auto& entry : fs::directory_iterator(dir.path()))
    EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
}

// As root, a replaced file keeps its owner and group, and its permission
// bits; it is a new file, so a hard link to the old one keeps the old bytes.
TEST(FailedWrites, AReplacedFileKeepsItsOwnerGroupAndModeAndIsANewFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
  TempDir dir;
  const std::string results = dir.write("results.json", "old\n");
  ASSERT_EQ(::chown(results.c_str(), Nobody, Nobody), 0);
  ASSERT_EQ(::chmod(results.c_str(), 0640), 0);
  fs::create_hard_link(results, dir.path() / "kept.json");
  ASSERT_EQ(runCli({"-q", "-s", "3", "-t", "4", "--format", "json", "-o", results, examplesDir() + "/trees.csv"}).status,
            0);
  struct stat st {};
  ASSERT_EQ(::stat(results.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, Nobody);
  EXPECT_EQ(st.st_gid, Nobody);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(contents(results).front(), '{');
  EXPECT_EQ(contents(dir.path() / "kept.json"), "old\n");
}

// A child stopped by the test at the moment its temporary files exist (the
// hook runs once every file is staged, before the first rename) and then
// sent SIGINT, SIGTERM or SIGHUP ends by that signal, with the temporary
// files gone and every old file as it was.
TEST(Interrupts, ASignalWhileFilesAreStagedRemovesThemAndKeepsTheOldFiles) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    TempDir dir;
    for (const char* name : {"results.json", "fig-4.svg", "fig-1.svg"}) dir.write(name, std::string(name) + " old\n");
    const auto before = filesOf(dir.path());
    const pid_t pid = ::fork();
    if (pid == 0) {
      SetStagedHookForTesting([] { ::raise(SIGSTOP); });
      const CliRun run = runCli({"-q", "-s", "3", "-t", "4,1", "--format", "json", "-o",
                                 (dir.path() / "results.json").string(), "--plot", (dir.path() / "fig.svg").string(),
                                 examplesDir() + "/trees.csv"});
      ::_exit(run.status);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(pid, &status, WUNTRACED), pid);
    ASSERT_TRUE(WIFSTOPPED(status));
    int temporary = 0;
    for (const auto& entry : fs::directory_iterator(dir.path()))
      temporary += entry.path().extension() == ".tmp";
    EXPECT_EQ(temporary, 3);
    ::kill(pid, signal);
    ::kill(pid, SIGCONT);
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_EQ(filesOf(dir.path()), before);
  }
}

TEST(Appending, AFileThatDoesNotEndInARecordOfTheFormatIsRefusedAndKept) {
  InDirectory here(examplesDir());
  const auto document = [](const char* format, std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"-q", "-s", "3", "-t", "4", "--format", format};
    args.insert(args.end(), more.begin(), more.end());
    args.push_back("trees.csv");
    return runCli(args).out;
  };
  const std::string csv = document("csv"), json = document("json"), screen = document("screen");
  TempDir dir;
  ASSERT_EQ(runCli({"-q", "-s", "3", "-t", "4", "--format", "json", "--append", "-o",
                    (dir.path() / "line.json").string(), "trees.csv"})
                .status,
            0);
  const std::string jsonLine = contents(dir.path() / "line.json");
  const struct Case {
    const char* name;
    const char* format;
    std::string held, found;
  } cases[] = {
      {"a last line without its line end", "csv", "a,b\n1,2",
       "its last line, \"1,2\", has no line end, so the record would be glued onto it"},
      {"a JSON line without its line end", "json", jsonLine.substr(0, jsonLine.size() - 1),
       "has no line end, so the record would be glued onto it"},
      {"a JSON document written whole", "json", json,
       "its last line, \"}\", is not a JSON Lines record of results (appended JSON is one object a line)"},
      {"JSON Lines after CSV", "json", csv, "is not a JSON Lines record of results (appended JSON is one object a line)"},
      {"CSV after a screen-format file", "csv", screen,
       "its first line, \"ERRSCOPE\", is not the CSV heading of these results"},
      {"CSV under another heading", "csv", "girth,height\n8.3,70\n", "is not the CSV heading of these results"},
      {"a CSV record cut short", "csv", csv.substr(0, csv.find('\n') + 1) + "trees.csv,31,single\n",
       "is not a whole CSV record under that heading"},
      {"a screen after CSV", "screen", csv, "does not begin a result screen"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.write("held", c.held);
    const CliRun run = runCli({"-q", "-s", "3", "-t", "4", "--format", c.format, "--append", "-o", path, "trees.csv"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind("errscope: cannot append to " + path + ": ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.found + "; nothing was written\n"), std::string::npos) << run.err;
    EXPECT_EQ(contents(path), c.held);
  }
}

}  // namespace
}  // namespace errscope::testing
