// The data file dialogue and the field selection, through whole scripted runs.
#include <gtest/gtest.h>

#include "support/sample_data.h"
#include "support/scenario.h"
#include "support/temp_dir.h"

namespace errscope::testing {
namespace {

constexpr const char* Sample = "     12     12.3     14.9\n     45     23.6     27.2\n     32     35.1     37.3\n";

TEST(FileDialogue, BannerAndFirstQuestions) {
  const ScenarioRun run = runScenario(examplesDir(), "");
  ASSERT_FALSE(run.waits.empty());
  expectGolden(run.waits.front(), "banner");
  EXPECT_EQ(run.exitStatus, 1);  // the answers ran out: "Input past end of file"
  EXPECT_NE(run.finalScreen.find("Input past end of file in line "), std::string::npos);
}

TEST(FileDialogue, CountNamesTableAndFieldSelection) {
  const ScenarioRun run = runScenario(examplesDir(), TreesDialogue + TreesFields);
  expectGolden(screenWith(run, "Variable name", true), "field_names");
  expectGolden(screenWith(run, "being tested", true), "field_selection");
}

TEST(FileDialogue, BlankLinesAreReportedAndSkippedByTheLoad) {
  TempDir dir;
  dir.write("blank.dat", std::string("     12     12.3     14.9\n   \n") +
                             "     45     23.6     27.2\n     32     35.1     37.3\n\n\n");
  const ScenarioRun run = runScenario(dir.path().string(), "blank.dat\n3\na\nb\nc\n");
  const std::string names = screenWith(run, "Variable name", true);
  EXPECT_NE(names.find("Blank Line:'   '  Row #: 1\n"), std::string::npos) << names;
  EXPECT_NE(names.find("Blank Line:''  Row #: 3\nBlank Line:''  Row #: 3\n 3  Rows Read"), std::string::npos)
      << names;
  // The load ran through (no "Input past end of file" until the answers end).
  EXPECT_NE(screenWith(run, "used as standard").find("Enter variable no."), std::string::npos);
}

TEST(FileDialogue, EmptyFieldNameIsAskedAgainOnTheSameRow) {
  TempDir dir;
  dir.write("s.dat", Sample);
  const ScenarioRun run = runScenario(dir.path().string(), "s.dat\n3\n\n   \nalpha\nb\nc\n");
  const std::string screen = screenWith(run, "Variable name", true);
  EXPECT_NE(screen.find(" 3  Rows Read\n\nVariable name (in order in file); i.e. dbh: alpha\n"), std::string::npos)
      << screen;
}

TEST(FileDialogue, LowerCaseNameShownInUpperCaseAndFoundIgnoringCase) {
  TempDir dir;
  dir.write("Sample.DAT", Sample);
  const ScenarioRun run = runScenario(dir.path().string(), "sample.dat\n3\n");
  EXPECT_NE(screenWith(run, "Opening").find("Opening SAMPLE.DAT to read number of rows..."), std::string::npos);
}

// A standard and a tested field need two fields; 1.6 would ask one name only.
TEST(FileDialogue, FieldCountBelowTwoIsAskedAgain) {
  TempDir dir;
  dir.write("s.dat", Sample);
  const ScenarioRun run = runScenario(dir.path().string(), "s.dat\n0\n1\n1.6\nabc\n3\n");
  const std::string screen = screenWith(run, "Redo from start", true);
  const std::string refusal = "A standard and a tested field are needed: at least 2 fields.\n";
  EXPECT_NE(screen.find("Number of fields in file                : 0\n" + refusal +
                        "Number of fields in file                : 1\n" + refusal +
                        "Number of fields in file                : 1.6\n" + refusal +
                        "Number of fields in file                : abc\n\nRedo from start\n"),
            std::string::npos)
      << screen;
  EXPECT_NE(screenWith(run, "Opening").find(" 3  Rows Read"), std::string::npos);
}

TEST(FileDialogue, TooFewRowsEndsInAnOrderlyWay) {
  TempDir dir;
  dir.write("two.dat", "1 2\n3 4\n");
  const ScenarioRun run = runScenario(dir.path().string(), "two.dat\n2\n");
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_NE(run.finalScreen.find(" 2  Rows Read\n\nAn analysis needs at least 3 rows of data"), std::string::npos)
      << run.finalScreen;
}

TEST(FileDialogue, FileFailuresEndThroughTheFatalErrorDisplay) {
  TempDir dir;
  struct Case {
    std::string answers;
    std::string message;
  } cases[] = {
      {"missing.dat\n2\n", "File not found"},
      {"\n2\n", "Bad file name or number"},
      {"nodir/x.dat\n2\n", "Path not found"},
      {".\n2\n", "Path/File access error"},
  };
  for (const Case& c : cases) {
    const ScenarioRun run = runScenario(dir.path().string(), c.answers);
    EXPECT_EQ(run.exitStatus, 1) << c.message;
    EXPECT_NE(run.finalScreen.find(c.message + " in line "), std::string::npos) << run.finalScreen;
    EXPECT_NE(run.finalScreen.find(" of module ERRSCOPE at address "), std::string::npos);
    EXPECT_EQ(run.finalScreen.find("Hit any key"), std::string::npos);  // left out when redirected
  }
}

// A tab separates values as a blank does, so a line of tabs and blanks holds
// no value: it is reported as a blank line and skipped by the load.
TEST(FileDialogue, LineOfTabsAndBlanksIsABlankLine) {
  TempDir dir;
  dir.write("tab.dat", std::string(Sample) + "\t \t\n");
  const ScenarioRun run = runScenario(dir.path().string(), "tab.dat\n3\na\nb\nc\n");
  EXPECT_NE(screenWith(run, "Variable name").find("Blank Line:'   '  Row #: 3\n 3  Rows Read"), std::string::npos);
  EXPECT_NE(screenWith(run, "used as standard").find("Enter variable no."), std::string::npos);
}

// The load's messages about the file's contents stand on rows of their own,
// cut at blanks, without the location of the classic messages.
TEST(FileDialogue, DataFileMessagesStandOnTheirOwnRows) {
  TempDir dir;
  dir.write("short.dat", "1 2 3\n4 5 6\n7 8\n");
  dir.write("semi.dat", "1;2 3 4\n4 5 6\n7 8 9\n");
  const ScenarioRun shortRow = runScenario(dir.path().string(), "short.dat\n3\na\nb\nc\n");
  EXPECT_NE(shortRow.finalScreen.find("Left to read: 0\n\nData file line 3 holds 2 values, not 3\n"),
            std::string::npos)
      << shortRow.finalScreen;
  const ScenarioRun semicolon = runScenario(dir.path().string(), "semi.dat\n3\na\nb\nc\n");
  EXPECT_NE(semicolon.finalScreen.find("\n\nData file line 1, field 1: \"1;2\" holds a semicolon: the file looks like "
                                       "one\nwith semicolons between the values and decimal commas\n"),
            std::string::npos)
      << semicolon.finalScreen;
  EXPECT_EQ(semicolon.finalScreen.find(" of module ERRSCOPE"), std::string::npos);
}

TEST(SelectFields, SameFieldTwiceIsRefusedAndAskedAgainOnTheSameRows) {
  const ScenarioRun run = runScenario(examplesDir(), TreesDialogue + "2\n2\n\n3\n4\n");
  expectGolden(screenWith(run, "That's not going to get you very far."), "same_field_refused");
  const std::string again = screenWith(run, "being tested", true);
  expectGolden(again, "same_field_asked_again");
}

TEST(FileDialogue, FractionalFieldCountAsksTwoNamesAndReadsTwoValuesPerRow) {
  TempDir dir;
  dir.write("s.dat", "1 2\n3 4\n5 6\n");
  const ScenarioRun run = runScenario(dir.path().string(), "s.dat\n2.6\na\nb\n");
  const std::string table = screenWith(run, "used as standard");
  // Two names and two values per row: the three rows of two load without
  // running out of values, and no third field is listed.
  EXPECT_NE(table.find("   2          b\n\nEnter variable no."), std::string::npos) << table;
  EXPECT_EQ(table.find("   3 "), std::string::npos) << table;
}

TEST(SelectFields, RefusedAnswerStaysAboveTheRepeatedHeading) {
  // "abc" adds three rows; the same-field blanking still clears only the six
  // rows above the cursor.
  const ScenarioRun run = runScenario(examplesDir(), TreesDialogue + "abc\n2\n2\n\n");
  expectGolden(screenWith(run, "Enter variable no.", true), "refused_answer_then_same_field");
}

}  // namespace
}  // namespace errscope::testing
