// Data files that were once read silently wrong: a byte-order mark, a
// heading line, rows of the wrong length, missing values, files that are no
// regular files.  Each now gives the right result or stops with a message
// that says what is wrong and where.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "support/sample_data.h"
#include "support/scenario.h"
#include "support/temp_dir.h"

namespace errscope::testing {
namespace {

std::string treesData() {
  std::ifstream in(examplesDir() + "/trees.dat", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every line of the file with `extra` appended before its line end.
std::string eachLineWith(const std::string& data, const std::string& extra) {
  std::string out;
  std::istringstream lines(data);
  for (std::string line; std::getline(lines, line);) out += line + extra + "\n";
  return out;
}

const std::string TreesAnswers = TreesPass + "n\n";

std::string resultScreenOf(const std::string& data) {
  TempDir dir;
  dir.write("trees.dat", data);
  const ScenarioRun run = runScenario(dir.path().string(), TreesAnswers);
  EXPECT_EQ(run.exitStatus, 0) << run.finalScreen;
  return screenWith(run, "USE [PRINT SCREEN] KEY");
}

// A spreadsheet's UTF-8 byte-order mark and a heading line change nothing of
// the analysis: the result screen is the one of the plain file.
TEST(DataFileMends, ByteOrderMarkAndHeadingLineGiveThePlainFilesResults) {
  const std::string plain = resultScreenOf(treesData());
  ASSERT_NE(plain.find("Bias                          2.680645 "), std::string::npos) << plain;
  EXPECT_EQ(resultScreenOf("\xEF\xBB\xBF" + treesData()), plain);
  EXPECT_EQ(resultScreenOf("girth,height,volume,predicted\n" + treesData()), plain);
  EXPECT_EQ(resultScreenOf("\xEF\xBB\xBF\"girth\" \"height\" \"volume\" \"predicted\"\r\n" + treesData()), plain);
}

TEST(DataFileMends, HeadingLineIsReportedOnTheCountScreen) {
  TempDir dir;
  dir.write("trees.dat", "\ngirth,height,volume,predicted\n" + treesData());
  const ScenarioRun run = runScenario(dir.path().string(), TreesDialogue);
  EXPECT_NE(screenWith(run, "Variable name")
                .find("Opening TREES.DAT to read number of rows...\nBlank Line:''  Row #: 0\n"
                      " 1  heading line skipped\n 31  Rows Read\n"),
            std::string::npos);
}

// Files whose values would be read out of place, or not at all, stop during
// the load with the line (and field) named.
TEST(DataFileMends, RowsThatCannotBeTakenAsMeasuredStopTheLoad) {
  const struct {
    const char* name;
    std::string data;
    std::string message;
  } cases[] = {
      {"a fifth column", eachLineWith(treesData(), " 1.0"), "Data file line 1 holds 5 values, not 4"},
      {"a comma at each line end", eachLineWith(treesData(), ","), "Data file line 1 holds 5 values, not 4"},
      {"a missing measurement", "8.3 70 10.3 NA\n" + treesData(), "Missing value \"NA\" in data file line 1, field 4"},
      {"two commas in a row", "8.3,70,,10.5\n" + treesData(), "Missing value in data file line 1, field 3"},
      {"UTF-16 text", "\xFF\xFE" "8\0.\0" "3\0", "Data file in UTF-16: save it as plain 8-bit text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write("trees.dat", c.data);
    const ScenarioRun run = runScenario(dir.path().string(), TreesAnswers);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(shownFailure(run.finalScreen), (ShownFailure{c.message, false})) << run.finalScreen;
    EXPECT_EQ(run.frames.find("RESULTS FOR ERRORS IN:"), std::string::npos);
  }
}

// A named pipe is refused by its type before it is opened, so a writer
// waiting to open it goes on waiting; a device is refused the same way.
TEST(DataFileMends, FifoAndDeviceAreRefusedWithoutOpeningThem) {
  TempDir dir;
  const std::string fifo = (dir.path() / "fifo.dat").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const pid_t writer = ::fork();
  if (writer == 0) {
    const int fd = ::open(fifo.c_str(), O_WRONLY);  // blocks until a reader opens the FIFO
    ::_exit(fd >= 0 ? 0 : 1);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  for (const std::string& name : {fifo, std::string("/dev/null")}) {
    const ScenarioRun run = runScenario(dir.path().string(), name + "\n2\n");
    EXPECT_NE(run.finalScreen.find("Path/File access error in line "), std::string::npos) << run.finalScreen;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  int status = 0;
  EXPECT_EQ(::waitpid(writer, &status, WNOHANG), 0) << "the writer was let go";
  ::kill(writer, SIGKILL);
  ::waitpid(writer, &status, 0);
}

}  // namespace
}  // namespace errscope::testing
