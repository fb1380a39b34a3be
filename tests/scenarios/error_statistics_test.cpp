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

// A level is refused when its half, stored in single precision, is 0 or .5
// or more: a level of 1 or more, one whose half underflows to 0, one so near
// 1 that its half rounds to .5, and one beyond any number's range.
TEST(ErrorStatistics, LevelsWithoutATailBetweenZeroAndAHalfAreAskedAgain) {
  const char* const refused[] = {"1", "2.5", "1e-45", "1e-50", "1D-50", "1e-310", "0.99999999", "1e999"};
  const std::string tiny = "." + std::string(52, '0') + "1";
  std::string answers;
  for (const char* level : refused) answers += std::string(level) + "\n";
  answers += tiny + "\n";
  const ScenarioRun run = runScenario(examplesDir(), TreesDialogue + TreesFields + "6\n" + answers + ".1\n3\n3\n\nn\n");
  EXPECT_EQ(run.exitStatus, 0);
  std::string expected;
  for (const char* level : refused)
    expected += "(DEFAULT=.05) --> ? " + std::string(level) + "\nThe level must lie between 0 and 1.\nENTER THE TWO-SIDED PROBABILITY LEVEL ";
  EXPECT_NE(run.frames.find(expected), std::string::npos) << run.frames;
  // The prompt and its marker take 58 columns: the 54 typed characters wrap.
  EXPECT_NE(run.frames.find("? " + tiny.substr(0, 22) + "\n" + tiny.substr(22) +
                            "\nThe level must lie between 0 and 1.\n"),
            std::string::npos);
  EXPECT_NE(screenWith(run, "USE [PRINT SCREEN] KEY").find("Two-sided prob. level         .1 "), std::string::npos);
}

// A level of 0, a negative one or none keeps the default; a level whose half
// is a subnormal single is a level like any other.
TEST(ErrorStatistics, TinyAndDefaultLevelsAreAccepted) {
  const struct {
    const char* answer;
    const char* shown;  // row 8, from the tab at column 30
  } cases[] = {{"", ".05"}, {"0", ".05"}, {"-1e999", ".05"}, {"2e-45", "2.802597E-45"}, {"1e-40", "9.999946E-41"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    const ScenarioRun run =
        runScenario(examplesDir(), TreesDialogue + TreesFields + "6\n" + c.answer + "\n3\n3\n\nn\n");
    EXPECT_EQ(run.exitStatus, 0);
    const std::string screen = screenWith(run, "USE [PRINT SCREEN] KEY");
    EXPECT_NE(screen.find("Two-sided prob. level         " + std::string(c.shown) + " "), std::string::npos) << screen;
  }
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

// "No spread" means equal errors, of any magnitude, and their deviation is 0.
TEST(ErrorStatistics, SeriesWithoutSpreadIsReportedAsSuch) {
  const char* const files[] = {
      "10 9\n20 19\n30 29\n40 39\n",            // every absolute error is 1
      "1 1000002\n2 1000003\n3 1000004\n",       // every absolute error is -1000001
  };
  for (const char* file : files) {
    SCOPED_TRACE(file);
    TempDir dir;
    dir.write("flat.dat", file);
    const ScenarioRun run = runScenario(dir.path().string(), "flat.dat\n2\na\nb\n1\n2\n6\n\n3\n3\n\nn\n");
    const std::string screen = screenWith(run, "USE [PRINT SCREEN] KEY");
    EXPECT_NE(screen.find("Raw r   = "), std::string::npos);
    EXPECT_NE(screen.find("No spread"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Bias confidence inter. [+/-]  0 "), std::string::npos) << screen;
    EXPECT_NE(screen.find("Prediction interval    [+/-]  0 "), std::string::npos) << screen;
    EXPECT_NE(screen.find("Standard deviation            0 "), std::string::npos) << screen;
    EXPECT_EQ(run.exitStatus, 0);
  }
}

// Errors that differ but whose squared deviations underflow in single
// precision are not "No spread": the coefficient's divisor is 0.
TEST(ErrorStatistics, DifferentErrorsWithUnderflowingSpreadAreDivisionByZero) {
  TempDir dir;
  dir.write("tiny.dat", "1e-20 1.0001e-20\n2e-20 2.0003e-20\n3e-20 3e-20\n");
  const ScenarioRun run = runScenario(dir.path().string(), "tiny.dat\n2\na\nb\n1\n2\n6\n\n3\n3\n\nn\n");
  EXPECT_NE(run.finalScreen.find("Division by zero in line "), std::string::npos) << run.finalScreen;
  EXPECT_EQ(run.exitStatus, 1);
}

}  // namespace
}  // namespace errscope::testing
