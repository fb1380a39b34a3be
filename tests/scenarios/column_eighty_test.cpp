// A line that reaches column 80 moves the cursor to the next row at once, so
// the line end printed after it leaves an empty row: whole-program screens
// where a report or a name fills its row exactly.
#include <gtest/gtest.h>

#include <string>

#include "support/sample_data.h"
#include "support/scenario.h"
#include "support/temp_dir.h"

namespace errscope::testing {
namespace {

constexpr const char* Rows = "     12     12.3     14.9\n     45     23.6     27.2\n     32     35.1     37.3\n";

TEST(ColumnEighty, BlankLineReportOfEightyCharactersLeavesAnEmptyRow) {
  TempDir dir;
  // "Blank Line:'" + 56 blanks + "'  Row #:" + " 3 " is exactly 80 characters.
  dir.write("b.dat", std::string(Rows) + std::string(56, ' ') + "\n     50     50.1     50.2\n");
  const ScenarioRun run = runScenario(dir.path().string(), "b.dat\n3\n");
  const std::string report = "Blank Line:'" + std::string(56, ' ') + "'  Row #: 3";
  ASSERT_EQ(report.size() + 1, 80u);  // the number's trailing blank fills column 80
  const std::string screen = screenWith(run, "Variable name");
  EXPECT_NE(screen.find(report + "\n\n 4  Rows Read\n"), std::string::npos) << screen;
}

TEST(ColumnEighty, OpeningLineOfEightyCharactersLeavesAnEmptyRow) {
  TempDir dir;
  const std::string name = std::string(42, 'n') + ".dat";  // "Opening " + 46 + 26 = 80
  dir.write(name, Rows);
  const ScenarioRun run = runScenario(dir.path().string(), name + "\n3\n");
  const std::string screen = screenWith(run, "Variable name");
  EXPECT_NE(screen.find("Opening " + std::string(42, 'N') + ".DAT to read number of rows...\n\n 3  Rows Read"),
            std::string::npos)
      << screen;
}

TEST(ColumnEighty, FileNameFillingTheReuseQuestionsRowLeavesAnEmptyRow) {
  TempDir dir;
  const std::string name = std::string(70, 't') + ".dat";  // "File: " + 74 = 80
  dir.write(name, std::string(Rows) + "     50     50.1     50.2\n");
  const ScenarioRun run =
      runScenario(dir.path().string(), name + "\n3\na\nb\nc\n1\n2\n6\n\n3\n3\n\nn\n");
  EXPECT_EQ(run.exitStatus, 0);
  const std::string screen = screenWith(run, "DO YOU WANT TO USE");
  EXPECT_EQ(screen.substr(0, screen.find("DO YOU")),
            "File: " + std::string(70, 'T') + ".DAT\n\n");
}

}  // namespace
}  // namespace errscope::testing
