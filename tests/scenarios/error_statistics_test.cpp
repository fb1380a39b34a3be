// The analysis stages of a pass, through whole scripted runs: error series and
// sorts, the normality menu, the level prompt and both accuracy routines.
#include <gtest/gtest.h>

#include <string>

#include "support/sample_data.h"
#include "support/scenario.h"
#include "support/temp_dir.h"

namespace errscope::testing {
namespace {

TEST(ErrorStatistics, TreesUpToTheLevelPromptAndThroughBothRoutines) {
  const ScenarioRun run = runScenario(examplesDir(), TreesPass + "n\n");
  expectGolden(screenWith(run, "Enter the reference no. for the probability level you select:"), "trees_normality_menu");
  expectGolden(screenWith(run, "ENTER THE TWO-SIDED PROBABILITY LEVEL"), "trees_level_prompt");
  expectGolden(progressWith(run, "Computing results for the RELATIVE errors"), "trees_after_accuracy");
}

TEST(ErrorStatistics, SortTimesAndCorrelationProgressLine) {
  const ScenarioRun run = runScenario(examplesDir(), TreesPass + "n\n");
  const std::string sorted = progressWith(run, "The second sort took");
  EXPECT_NE(sorted.find("Calling Sorting Subprogram...\nThe first sort took      0.0000 seconds to run.\n"
                        "The second sort took     0.0000 seconds to run.\n"),
            std::string::npos)
      << sorted;
  const std::string correlation = progressWith(run, "Calculating correlation coefficent ( 31 ): ");
  EXPECT_NE(correlation.find("seconds to run.\n\nCalculating correlation coefficent ( 31 ): "), std::string::npos)
      << correlation;
}

TEST(ErrorStatistics, BothSeriesNonNormalGoThroughTheDistributionFreeRoutine) {
  TempDir dir;
  dir.write("mixed.dat", MixedMagnitudeRows());
  const ScenarioRun run = runScenario(dir.path().string(), "mixed.dat\n2\nstd\ntest\n1\n2\n6\n\n3\n3\n\nn\n");
  expectGolden(progressWith(run, "Computing results for the RELATIVE errors"), "mixed_after_accuracy");
}

TEST(ErrorStatistics, LevelAnswers) {
  struct Case {
    const char* answer;
    const char* shownLevel;
  } cases[] = {{"", ".05"}, {".10", ".1"}, {"0", ".05"}, {"-.05", ".05"}, {"abc", ".05"}, {".2xyz", ".2"}};
  for (const Case& c : cases) {
    const ScenarioRun run =
        runScenario(examplesDir(), TreesDialogue + TreesFields + "6\n" + c.answer + "\n3\n3\n\nn\n");
    const std::string screen = screenWith(run, "USE [PRINT SCREEN] KEY");
    EXPECT_NE(screen.find(std::string("Two-sided prob. level         ") + c.shownLevel + " "), std::string::npos)
        << c.answer << "\n"
        << screen;
  }
}

TEST(ErrorStatistics, LevelOfOneOrMoreIsAskedAgain) {
  const ScenarioRun run = runScenario(examplesDir(), TreesDialogue + TreesFields + "6\n1\n2.5\n.1\n3\n3\n\nn\n");
  const std::string screen = screenWith(run, "The level must be below 1.", true);
  EXPECT_NE(screen.find("(DEFAULT=.05) --> ? 1\nThe level must be below 1.\n"
                        "ENTER THE TWO-SIDED PROBABILITY LEVEL (DEFAULT=.05) --> ? 2.5\nThe level must be below 1.\n"),
            std::string::npos)
      << screen;
  EXPECT_NE(screenWith(run, "USE [PRINT SCREEN] KEY").find("Two-sided prob. level         .1 "), std::string::npos);
}

TEST(ErrorStatistics, StandardOfZeroIsDivisionByZero) {
  TempDir dir;
  dir.write("zero.dat", "1 2\n0 3\n4 5\n");
  dir.write("both.dat", "1 2\n0 0\n4 5\n");
  const ScenarioRun zero = runScenario(dir.path().string(), "zero.dat\n2\na\nb\n1\n2\n");
  EXPECT_NE(zero.finalScreen.find("*** PLEASE WAIT ***\n\nDivision by zero in line "), std::string::npos)
      << zero.finalScreen;
  EXPECT_EQ(zero.exitStatus, 1);
  const ScenarioRun both = runScenario(dir.path().string(), "both.dat\n2\na\nb\n1\n2\n");
  EXPECT_NE(both.finalScreen.find("\nOverflow in line "), std::string::npos) << both.finalScreen;
}

TEST(ErrorStatistics, SeriesWithoutSpreadIsReportedAsSuch) {
  TempDir dir;
  dir.write("flat.dat", "10 9\n20 19\n30 29\n40 39\n");  // every absolute error is 1
  const ScenarioRun run = runScenario(dir.path().string(), "flat.dat\n2\na\nb\n1\n2\n6\n\n3\n3\n\nn\n");
  const std::string screen = screenWith(run, "USE [PRINT SCREEN] KEY");
  EXPECT_NE(screen.find("Raw r   = "), std::string::npos);
  EXPECT_NE(screen.find("No spread"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Standard deviation            0 "), std::string::npos) << screen;
  EXPECT_EQ(run.exitStatus, 0);
}

}  // namespace
}  // namespace errscope::testing
