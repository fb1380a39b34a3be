// Whole passes ending in the result screen, and the reuse question.
#include <gtest/gtest.h>

#include <string>

#include "support/sample_data.h"
#include "support/scenario.h"
#include "support/temp_dir.h"

namespace errscope::testing {
namespace {

// Feeds scripted answers to whole program runs and checks the screens shown at the input waits.
// Each script must also answer the reuse question, because answers that run out end the program
// with status 1 instead of 0. This marker picks out the result screen, and counting the waits that
// hold it tells how many passes were completed.
constexpr const char* ResultsMarker = "USE [PRINT SCREEN] KEY";
// Normality level .05, default two-sided level, tolerance .95 / 95 %, Enter.
const std::string Levels = "6\n\n3\n3\n\n";

// The 2 is the field count, and the later 1 and 2 choose the standard and the tested field by
// number. The script stops short of the reuse question, so callers append that answer.
std::string twoFieldAnswers(const std::string& file, const std::string& standard, const std::string& tested) {
  return file + "\n2\n" + standard + "\n" + tested + "\n1\n2\n" + Levels;
}

TEST(ResultScreen, TreesVolumeAgainstPrediction) {
  const ScenarioRun run = runScenario(examplesDir(), TreesPass + "n\n");
  expectGolden(screenWith(run, ResultsMarker), "trees_results");
  expectGolden(screenWith(run, "DO YOU WANT TO USE THIS DATAFILE AGAIN?"), "reuse_question");
  EXPECT_EQ(run.exitStatus, 0);
}

TEST(ResultScreen, SixObservationsPrintTheWarningAndScrollTwoRows) {
  TempDir dir;
  dir.write("six.dat", "10 11\n20 19\n30 32\n40 41\n50 48\n60 63\n");
  const ScenarioRun run = runScenario(dir.path().string(), twoFieldAnswers("six.dat", "std", "test") + "n\n");
  const std::string screen = screenWith(run, ResultsMarker);
  expectGolden(screen, "six_results");
  // rfind with position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(screen.rfind("File = SIX.DAT", 0), 0u) << "rows 1 and 2 scrolled away";
}

// Adds one row to the six-row data, so the two tests pin the warning's limit from both sides:
// shown at 6 observations, absent at 7.
TEST(ResultScreen, SevenObservationsPrintNoWarning) {
  TempDir dir;
  dir.write("seven.dat", "10 11\n20 19\n30 32\n40 41\n50 48\n60 63\n70 69\n");
  const ScenarioRun run = runScenario(dir.path().string(), twoFieldAnswers("seven.dat", "std", "test") + "n\n");
  const std::string screen = screenWith(run, ResultsMarker);
  EXPECT_EQ(screen.rfind("ERRSCOPE\n\nFile = SEVEN.DAT", 0), 0u) << screen;
  EXPECT_EQ(screen.find("WARNING!!"), std::string::npos);
}

TEST(ResultScreen, AbsoluteBiasSignificantPercentBiasNot) {
  TempDir dir;
  dir.write("mixed.dat", MixedMagnitudeRows());
  const ScenarioRun run = runScenario(dir.path().string(), twoFieldAnswers("mixed.dat", "std", "test") + "n\n");
  const std::string screen = screenWith(run, ResultsMarker);
  expectGolden(screen, "mixed_results");
  EXPECT_NE(screen.find("\nPercent bias not sign. diff. than zero\nAbsolute bias sign. diff. than zero\n"),
            std::string::npos);
}

TEST(ResultScreen, LongFileAndFieldNamesMoveItemsToTheNextRow) {
  TempDir dir;
  const std::string data = "10 11\n20 19\n30 32\n40 41\n50 48\n60 63\n70 69\n";
  dir.write("abcdefghijklm.dat", data);   // "File = " + 17 characters
  dir.write("abcdefghijklmn.dat", data);  // 18 characters
  const std::string keeps = screenWith(
      runScenario(dir.path().string(), twoFieldAnswers("abcdefghijklm.dat", "elevenchars", "test") + "n\n"),
      ResultsMarker);
  // The items abut with no blank: "File = " plus 17 characters fills 24 columns, "Stand. = " plus
  // 11 fills 20. The second run makes each name one character longer.
  EXPECT_NE(keeps.find("File = ABCDEFGHIJKLM.DATStand. = elevencharsRaw r   = "), std::string::npos) << keeps;

  const std::string moves = screenWith(
      runScenario(dir.path().string(), twoFieldAnswers("abcdefghijklmn.dat", "twelve_chars", "test") + "n\n"),
      ResultsMarker);
  expectGolden(moves, "long_names_results");
}

TEST(ReuseQuestion, YesStartsAnotherPassOnTheSameFile) {
  // Holds no file name, field count or field names, since a reuse pass must not ask for them.
  const std::string secondPass = TreesFields + TreesLevels + "\nN\n";
  const ScenarioRun run = runScenario(examplesDir(), TreesPass + "y\n" + secondPass);
  EXPECT_EQ(run.exitStatus, 0);
  int results = 0;
  for (const std::string& screen : run.waits)
    if (screen.find(ResultsMarker) != std::string::npos) ++results;
  EXPECT_EQ(results, 2);
  // The reuse pass goes straight to the field table, without asking for the file.
  const std::string table = screenWith(run, "Enter variable no.", true);
  EXPECT_EQ(table.rfind("\nVariable No.  Variable\n", 0), 0u) << table;
  EXPECT_EQ(screenWith(run, ResultsMarker, true), screenWith(run, ResultsMarker));
}

TEST(ReuseQuestion, EveryOtherAnswerEndsTheProgram) {
  // "YES" and " Y x" show that containing a Y is not enough. A wrongly started second pass would
  // run out of answers and fail the status check.
  for (const char* answer : {"n", "", "YES", "yes", " Y x"}) {
    const ScenarioRun run = runScenario(examplesDir(), TreesPass + answer + "\n");
    EXPECT_EQ(run.exitStatus, 0) << answer;
    int results = 0;
    for (const std::string& screen : run.waits)
      if (screen.find(ResultsMarker) != std::string::npos) ++results;
    EXPECT_EQ(results, 1) << answer;
  }
}

}  // namespace
}  // namespace errscope::testing
