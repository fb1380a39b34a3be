// The data file between passes and after a session: a file that disappears,
// shrinks, grows or turns into a directory before a reuse pass, and a file
// that the program must never write.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "core/fatal_error.h"
#include "support/child_process.h"
#include "support/sample_data.h"
#include "support/scenario.h"
#include "support/temp_dir.h"

namespace errscope::testing {
namespace {

namespace fs = std::filesystem;
constexpr std::string_view ReuseQuestion = "DO YOU WANT TO USE THIS DATAFILE AGAIN?";
constexpr std::string_view ResultsMarker = "WHEN READY TO CONTINUE PRESS [RETURN]";

std::string contentsOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

int countScreensWith(const std::vector<std::string>& screens, std::string_view text) {
  int n = 0;
  for (const std::string& s : screens) n += s.find(text) != std::string::npos;
  return n;
}

TEST(ChangedFile, BetweenPassesTheReusePassSeesTheChange) {
  const std::string trees = contentsOf(fs::path(examplesDir()) / "trees.dat");
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> change;
    std::string_view message;  // empty: the second pass runs through
  } cases[] = {
      {"deleted", [](const fs::path& f) { fs::remove(f); }, msg::FileNotFound},
      {"shrunk to its first ten rows",
       [&trees](const fs::path& f) {
         std::size_t cut = 0;
         for (int line = 0; line < 10; ++line) cut = trees.find('\n', cut) + 1;
         std::ofstream(f, std::ios::binary | std::ios::trunc) << trees.substr(0, cut);
       },
       msg::InputPastEnd},
      {"emptied", [](const fs::path& f) { fs::resize_file(f, 0); }, msg::InputPastEnd},
      {"replaced by a directory",
       [](const fs::path& f) {
         fs::remove(f);
         fs::create_directory(f);
       },
       msg::PathFileAccess},
      // Not counted again: the first pass's 31 rows are read and the rest ignored.
      {"grown", [](const fs::path& f) { std::ofstream(f, std::ios::app) << "99 99 99 99\n1 2 3 4\n"; }, {}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const fs::path file = dir.write("trees.dat", trees);
    bool changed = false;
    const ScenarioRun run = runScenario(dir.path().string(), TreesPass + "y\n" + TreesFields + TreesLevels + "\nn\n",
                                    [&](const Screen& screen) {
                                      if (changed || screen.text().find(ReuseQuestion) == std::string::npos) return;
                                      c.change(file);
                                      changed = true;
                                    });
    ASSERT_TRUE(changed) << c.name;
    if (c.message.empty()) {
      EXPECT_EQ(run.exitStatus, 0) << c.name;
      ASSERT_EQ(countScreensWith(run.waits, ResultsMarker), 2) << c.name;
      EXPECT_EQ(screenWith(run, ResultsMarker), screenWith(run, ResultsMarker, true)) << c.name;
      continue;
    }
    EXPECT_EQ(run.exitStatus, 1) << c.name;
    EXPECT_EQ(countScreensWith(run.waits, ResultsMarker), 1) << c.name;
    // The reuse pass failed in its load, right after the field table.
    EXPECT_EQ(run.finalScreen.rfind("\nVariable No.  Variable\n", 0), 0u) << c.name << "\n" << run.finalScreen;
    EXPECT_NE(run.finalScreen.find(std::string(c.message) + " in line "), std::string::npos)
        << c.name << "\n" << run.finalScreen;
    EXPECT_NE(run.finalScreen.find(" of module ERRSCOPE at address "), std::string::npos) << c.name;
  }
}

struct FileStamp {
  std::string bytes;
  struct timespec modified{}, changed{};
  std::set<std::string> directory;
};

FileStamp stampOf(const fs::path& file) {
  FileStamp stamp;
  stamp.bytes = contentsOf(file);
  struct stat info {};
  EXPECT_EQ(::stat(file.c_str(), &info), 0);
  stamp.modified = info.st_mtim;
  stamp.changed = info.st_ctim;
  for (const auto& entry : fs::directory_iterator(file.parent_path())) stamp.directory.insert(entry.path().filename());
  return stamp;
}

// Two passes and a fatal error later, the data file and its directory are as
// they were: same bytes, same modification and status-change times, no new entry.
TEST(DataFileNeverWritten, AfterWholeSessions) {
  TempDir dir;
  const fs::path file = dir.write("trees.dat", contentsOf(fs::path(examplesDir()) / "trees.dat"));
  const FileStamp before = stampOf(file);
  // The built program: two passes declined at the end, then a reuse pass
  // ended by the end of the answers.
  EXPECT_EQ(runProgram(dir.path(), TreesPass + "y\n" + TreesFields + TreesLevels + "\nn\n").exitStatus, 0);
  EXPECT_EQ(runProgram(dir.path(), TreesPass + "y\n" + TreesFields).exitStatus, 1);

  const FileStamp after = stampOf(file);
  EXPECT_EQ(after.bytes, before.bytes);
  EXPECT_EQ(after.modified.tv_sec, before.modified.tv_sec);
  EXPECT_EQ(after.modified.tv_nsec, before.modified.tv_nsec);
  EXPECT_EQ(after.changed.tv_sec, before.changed.tv_sec);
  EXPECT_EQ(after.changed.tv_nsec, before.changed.tv_nsec);
  EXPECT_EQ(after.directory, before.directory);
}

}  // namespace
}  // namespace errscope::testing
