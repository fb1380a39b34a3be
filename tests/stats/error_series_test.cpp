#include "stats/error_series.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "core/fatal_error.h"
#include "dialogue/analysis_state.h"
#include "dialogue/build_error_series.h"
#include "stats/shell_sort.h"
#include "console/stream_terminal.h"
#include "support/temp_dir.h"

namespace errscope {
namespace {

using testing::TempDir;

std::vector<float> sorted(std::vector<float> values) {
  ShellSort(values);
  return values;
}

std::vector<float> elementsOf(const SingleArray& array) {
  return std::vector<float>(array.data() + 1, array.data() + array.upper() + 1);
}

std::string messageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const FatalError& error) {
    return std::string(error.message());
  }
  return "(no fatal error)";
}

// --- Shell sort ---------------------------------------------------------------

TEST(ShellSort, EndsAscending) {
  struct Case {
    std::vector<float> input, expected;
  };
  const std::vector<Case> cases = {
      {{}, {}},
      {{7}, {7}},
      {{1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}},
      {{5, 4, 3, 2, 1}, {1, 2, 3, 4, 5}},
      {{2, 2, 2, 2}, {2, 2, 2, 2}},
      {{3, 1, 3, 1, 2, 3}, {1, 1, 2, 3, 3, 3}},
      {{-20, 10, 0}, {-20, 0, 10}},
      {{0.5f, -1e30f, 1e30f, -0.25f, 0, 8, 8, -3}, {-1e30f, -3, -0.25f, 0, 0.5f, 8, 8, 1e30f}},
  };
  for (const Case& c : cases) EXPECT_EQ(sorted(c.input), c.expected);
}

TEST(ShellSort, AgreesWithStandardSortOnRandomSeriesWithRepeats) {
  std::mt19937 random(20240611);
  for (int trial = 0; trial < 200; ++trial) {
    std::vector<float> values(random() % 300);
    for (float& v : values) v = static_cast<float>(static_cast<int>(random() % 41) - 20) / 4.0f;
    std::vector<float> expected = values;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sorted(values), expected) << "length " << values.size();
  }
}

// Equal values are exchanged (the comparison is strictly "less than"): a
// pair of zeros of opposite sign, as percent errors of negative standards
// give, comes out swapped.
TEST(ShellSort, ExchangesEqualValues) {
  const std::vector<float> positiveFirst = sorted({0.0f, -0.0f});
  EXPECT_TRUE(std::signbit(positiveFirst[0]));
  EXPECT_FALSE(std::signbit(positiveFirst[1]));
  const std::vector<float> negativeFirst = sorted({-0.0f, 0.0f});
  EXPECT_FALSE(std::signbit(negativeFirst[0]));
  EXPECT_TRUE(std::signbit(negativeFirst[1]));
}

// --- Errors of one observation --------------------------------------------------

TEST(ObservationErrors, AbsoluteAndPercent) {
  struct Case {
    float standard, tested, absolute, percent;
  };
  const std::vector<Case> cases = {
      {10, 12, -2, -20},
      {20, 18, 2, 10},
      {50, 50, 0, 0},
      {3, 1, 2, 66.666664f},  // (2 / 3) × 100, the single nearest 200/3
      // Division first: (e / 5) × 100 rounds to 0x1.ce38e2p+5, where
      // (e × 100) / 5 would give 0x1.ce38e4p+5.
      {5, 0x1.0e38e4p+1f, 0x1.71c71cp+1f, 0x1.ce38e2p+5f},
  };
  for (const Case& c : cases) {
    const float absolute = AbsoluteError(c.standard, c.tested);
    EXPECT_EQ(absolute, c.absolute) << c.standard << " vs " << c.tested;
    EXPECT_EQ(PercentError(absolute, c.standard), c.percent) << c.standard << " vs " << c.tested;
  }
  EXPECT_TRUE(std::signbit(PercentError(AbsoluteError(-5, -5), -5)));
}

TEST(ObservationErrors, FatalErrors) {
  EXPECT_EQ(messageOf([] { PercentError(AbsoluteError(0, 5), 0); }), msg::DivisionByZero);
  EXPECT_EQ(messageOf([] { PercentError(AbsoluteError(0, 0), 0); }), msg::Overflow);
  EXPECT_EQ(messageOf([] { AbsoluteError(3e38f, -3e38f); }), msg::Overflow);
  EXPECT_EQ(messageOf([] { PercentError(1e30f, 1e-10f); }), msg::Overflow);
}

// --- The stage -------------------------------------------------------------------

struct Stage {
  explicit Stage(std::vector<float> clockReadings = {0, 0, 0, 0})
      : readings(std::move(clockReadings)), console(terminal, [this] { return nextReading(); }) {}

  float nextReading() {
    if (onClock) onClock(next);
    return next < readings.size() ? readings[next++] : 0.0f;
  }

  // A data file holding `text`, with the counts and field numbers given.
  void useFile(std::string_view text, float rows, float fields, float standard, float tested) {
    state.DataFileTyped = dir.write("errors.dat", text);
    state.DataFileName = state.DataFileTyped;
    state.RowCount = rows;
    state.FieldCount = fields;
    state.StandardField = standard;
    state.TestedField = tested;
    for (SingleArray* a : {&state.StandardValues, &state.TestedValues, &state.AbsoluteErrors, &state.RelativeErrors,
                           &state.WorkErrors, &state.NormalScores})
      a->create(rows);
  }

  std::string row(int r) const { return console.screen().rowText(r); }
  bool screenShows(std::string_view text) const { return console.screen().text().find(text) != std::string::npos; }

  TempDir dir;
  std::vector<float> readings;
  std::size_t next = 0;
  std::function<void(std::size_t)> onClock;
  std::istringstream in;
  std::ostringstream out;
  StreamTerminal terminal{in, out};
  Console console;
  AnalysisState state;
};

TEST(BuildErrorSeries, WorkedExampleAndScreenRows) {
  Stage stage({100, 100.05f, 200, 200.5f});
  stage.useFile("10 12\n20 18\n50 50\n", 3, 2, 1, 2);
  // At the start of the second sort the percent errors are still in file order.
  std::vector<float> percentBeforeSecondSort;
  stage.onClock = [&](std::size_t reading) {
    if (reading == 2) percentBeforeSecondSort = elementsOf(stage.state.RelativeErrors);
  };
  stage.console.locate(12, 1);
  stage.console.print(std::string(40, '#'));  // columns the timing line leaves alone
  stage.console.locate(10, 1);

  BuildErrorSeries(stage.state, stage.console);

  EXPECT_EQ(elementsOf(stage.state.StandardValues), (std::vector<float>{10, 20, 50}));
  EXPECT_EQ(elementsOf(stage.state.TestedValues), (std::vector<float>{12, 18, 50}));
  EXPECT_EQ(elementsOf(stage.state.AbsoluteErrors), (std::vector<float>{-2, 0, 2}));
  EXPECT_EQ(elementsOf(stage.state.RelativeErrors), (std::vector<float>{-20, 0, 10}));
  EXPECT_EQ(percentBeforeSecondSort, (std::vector<float>{-20, 10, 0}));
  EXPECT_EQ(stage.state.RowBuffer.upper(), 2);

  EXPECT_EQ(stage.row(10), "");
  EXPECT_EQ(stage.row(11), "Calling Sorting Subprogram...");
  EXPECT_EQ(stage.row(12), "The first sort took##    0.0500 seconds to run.");
  EXPECT_EQ(stage.row(13), "The second sort took     0.5000 seconds to run.");
  EXPECT_EQ(stage.console.row(), 14);
  EXPECT_EQ(stage.console.screen().col(), 1);
}

TEST(BuildErrorSeries, FieldNumbersPickTheirColumns) {
  Stage stage;
  stage.useFile("1 2 3\n", 1, 3, 3, 1);  // standard field 3, tested field 1
  stage.console.locate(5, 1);
  BuildErrorSeries(stage.state, stage.console);
  EXPECT_EQ(stage.state.StandardValues(1), 3);
  EXPECT_EQ(stage.state.TestedValues(1), 1);
  EXPECT_EQ(stage.state.AbsoluteErrors(1), 2);
  EXPECT_EQ(stage.state.RelativeErrors(1), 66.666664f);
  // One observation: nothing to compare, both timing lines all the same.
  EXPECT_EQ(stage.row(7), "The first sort took      0.0000 seconds to run.");
  EXPECT_EQ(stage.row(8), "The second sort took     0.0000 seconds to run.");
}

TEST(SortErrorSeries, TimeAcrossMidnightUsesTheOverflowMark) {
  Stage stage({86399.99f, 0.01f});
  stage.state.RowCount = 2;
  stage.state.AbsoluteErrors.create(2);
  SortErrorSeries(stage.state, stage.console, "DA");
  EXPECT_EQ(stage.row(1), "The first sort took  %-86399.9800 seconds to run.");
}

TEST(BuildErrorSeries, FatalErrorsStopBeforeAnySort) {
  struct Case {
    const char* file;
    float rows;
    std::string_view message;
  };
  const std::vector<Case> cases = {
      {"10 12\n0 5\n", 2, msg::DivisionByZero},
      {"10 12\n0 0\n", 2, msg::Overflow},
      {"3E38 -3E38\n", 1, msg::Overflow},
      {"10 12\n20 18\n", 3, msg::InputPastEnd},
  };
  for (const Case& c : cases) {
    Stage stage;
    stage.useFile(c.file, c.rows, 2, 1, 2);
    EXPECT_EQ(messageOf([&] { BuildErrorSeries(stage.state, stage.console); }), c.message) << c.file;
    EXPECT_FALSE(stage.screenShows("sort took")) << c.file;
  }

  Stage gone;
  gone.useFile("1 2\n", 1, 2, 1, 2);
  gone.state.DataFileTyped += ".missing";
  EXPECT_EQ(messageOf([&] { BuildErrorSeries(gone.state, gone.console); }), msg::FileNotFound);
}

}  // namespace
}  // namespace errscope
