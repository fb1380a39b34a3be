#include "tables/tolerance_table.h"

#include "dialogue/tolerance_menus.h"

#include <gtest/gtest.h>

#include "support/scripted_terminal.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/fatal_error.h"

namespace errscope {
namespace {

constexpr int ConfidenceCount = ToleranceConfidenceLevels;
constexpr int ProportionCount = ToleranceProportionLevels;

float factorAt(int row, int confidence, int proportion) {
  return BuiltInToleranceRow(row)[static_cast<std::size_t>(ToleranceColumn(confidence, proportion) - 1)];
}

// --- Built-in rows -----------------------------------------------------------

TEST(ToleranceRows, SampleSizesInTheirListedRuns) {
  struct Run {
    int firstRow, firstSize, lastSize, step;
  };
  const std::array<Run, 7> runs = {{{1, 2, 102, 1},
                                    {102, 104, 180, 2},
                                    {141, 185, 300, 5},
                                    {165, 310, 400, 10},
                                    {175, 425, 750, 25},
                                    {189, 800, 1000, 50},
                                    {194, 1001, 1001, 1}}};
  for (const Run& run : runs) {
    int row = run.firstRow;
    for (int n = run.firstSize; n <= run.lastSize; n += run.step, ++row)
      EXPECT_EQ(BuiltInToleranceRow(row)[0], static_cast<float>(n)) << "row " << row;
  }
}

TEST(ToleranceRows, TellingRowsAsPublished) {
  struct Telling {
    int row;
    std::array<float, ToleranceRowWidth> values;
  };
  const std::array<Telling, 6> telling = {{
      {1, {2, 4.498f, 6.301f, 7.414f, 9.531f, 11.920f, 11.407f, 15.978f, 18.800f, 24.167f, 30.227f, 22.858f, 32.019f,
           37.674f, 48.430f, 60.573f, 114.363f, 160.193f, 188.491f, 242.300f, 303.054f}},
      {2, {3, 2.501f, 3.538f, 4.187f, 5.431f, 6.844f, 4.132f, 5.847f, 6.919f, 8.974f, 11.309f, 5.922f, 8.380f,
           9.916f, 12.861f, 16.208f, 13.378f, 18.930f, 22.401f, 29.055f, 36.616f}},
      {29, {30, 1.297f, 1.855f, 2.210f, 2.904f, 3.708f, 1.417f, 2.026f, 2.413f, 3.170f, 4.049f, 1.497f, 2.140f,
            2.549f, 3.350f, 4.278f, 1.668f, 2.385f, 2.841f, 3.733f, 4.768f}},
      {99, {100, 1.218f, 1.742f, 2.075f, 2.727f, 3.484f, 1.275f, 1.822f, 2.172f, 2.854f, 3.646f, 1.311f, 1.874f,
            2.233f, 2.934f, 3.748f, 1.383f, 1.977f, 2.355f, 3.096f, 3.954f}},
      {193, {1000, 1.169f, 1.671f, 1.992f, 2.617f, 3.344f, 1.185f, 1.695f, 2.019f, 2.654f, 3.390f, 1.195f, 1.709f,
             2.036f, 2.676f, 3.418f, 1.214f, 1.736f, 2.068f, 2.718f, 3.472f}},
      {194, {1001, 1.150f, 1.645f, 1.960f, 2.576f, 3.291f, 1.150f, 1.645f, 1.960f, 2.576f, 3.291f, 1.150f, 1.645f,
             1.960f, 2.576f, 3.291f, 1.150f, 1.645f, 1.960f, 2.576f, 3.291f}},
  }};
  for (const Telling& t : telling) {
    const auto row = BuiltInToleranceRow(t.row);
    for (std::size_t col = 0; col < t.values.size(); ++col)
      EXPECT_EQ(row[col], t.values[col]) << "row " << t.row << ", column " << col + 1;
  }
}

TEST(ToleranceRows, FactorsGrowWithProportionAndConfidence) {
  for (int row = 1; row <= ToleranceRowCount; ++row) {
    const bool limitRow = row == ToleranceRowCount;  // the same quantiles at every confidence
    for (int g = 1; g <= ConfidenceCount; ++g) {
      for (int p = 1; p <= ProportionCount; ++p) {
        if (p > 1) {
          EXPECT_LT(factorAt(row, g, p - 1), factorAt(row, g, p)) << "row " << row;
        }
        if (g > 1 && !limitRow) {
          EXPECT_LT(factorAt(row, g - 1, p), factorAt(row, g, p)) << "row " << row;
        }
        if (g > 1 && limitRow) {
          EXPECT_EQ(factorAt(row, g - 1, p), factorAt(row, g, p));
        }
      }
    }
  }
}

TEST(ToleranceRows, EveryColumnFallsAsTheSampleGrows) {
  for (int col = 1; col < ToleranceRowWidth; ++col) {
    for (int row = 2; row <= ToleranceRowCount; ++row) {
      const float above = BuiltInToleranceRow(row - 1)[static_cast<std::size_t>(col)];
      const float here = BuiltInToleranceRow(row)[static_cast<std::size_t>(col)];
      EXPECT_LE(here, above) << "row " << row << ", column " << col + 1;
    }
    // Over the whole table the fall is real, not a flat column.
    EXPECT_LT(BuiltInToleranceRow(ToleranceRowCount)[static_cast<std::size_t>(col)],
              BuiltInToleranceRow(1)[static_cast<std::size_t>(col)]);
  }
}

TEST(ToleranceRows, RowOutsideTheTableIsAFatalError) {
  for (const int row : {0, ToleranceRowCount + 1}) {
    try {
      BuiltInToleranceRow(row);
      ADD_FAILURE() << "row " << row << " was accepted";
    } catch (const FatalError& e) {
      EXPECT_EQ(e.message(), msg::SubscriptOutOfRange);
    }
  }
}

// --- Lookup ------------------------------------------------------------------

TEST(ToleranceLookup, ColumnsFollowTheReferenceNumbers) {
  EXPECT_EQ(ToleranceColumn(1, 1), 2);
  EXPECT_EQ(ToleranceColumn(2, 3), 9);
  EXPECT_EQ(ToleranceColumn(3, 3), 14);
  EXPECT_EQ(ToleranceColumn(4, 5), 21);
}

TEST(ToleranceLookup, FactorsForSampleSizes) {
  struct Case {
    float n;
    int confidence, proportion;
    float factor;
  };
  const Case cases[] = {
      {30, 3, 3, 2.549f}, {30, 4, 5, 4.768f}, {2, 3, 3, 37.674f}, {0, 3, 3, 37.674f},
      {1, 3, 3, 37.674f}, {100, 1, 1, 1.218f}, {1000, 2, 4, 2.654f},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LookUpToleranceFactor(c.n, c.confidence, c.proportion).factor, c.factor)
        << "n = " << c.n << ", choices " << c.confidence << "/" << c.proportion;
}

TEST(ToleranceLookup, NearestRowKeepsTheSmallerSampleOnATie) {
  struct Case {
    float n;
    float tabledSize;
  };
  const Case cases[] = {{0, 2},     {1, 2},     {2, 2},     {102, 102}, {103, 102},  {107, 106},
                        {109, 108}, {182, 180}, {183, 185}, {975, 950}, {1000, 1000}, {1001, 1001}};
  for (const Case& c : cases) {
    const ToleranceLookup found = LookUpToleranceFactor(c.n, 1, 1);
    EXPECT_EQ(BuiltInToleranceRow(static_cast<int>(found.nearestRow))[0], c.tabledSize) << "n = " << c.n;
    EXPECT_EQ(found.factor, factorAt(static_cast<int>(found.nearestRow), 1, 1)) << "n = " << c.n;
  }
}

TEST(ToleranceLookup, LargeSamplesTakeTheLimitRow) {
  for (const float n : {1001.0f, 1024.0f, 1500.0f, 5460.0f, 32767.0f})
    for (int g = 1; g <= ConfidenceCount; ++g) EXPECT_EQ(LookUpToleranceFactor(n, g, 3).factor, 1.960f) << n;
}

TEST(ToleranceLookup, ReferenceNumbersOutsideTheMenusHaveNoColumn) {
  for (const auto& [g, p] : {std::pair{0, 1}, std::pair{5, 1}, std::pair{1, 0}, std::pair{1, 6}})
    EXPECT_THROW(LookUpToleranceFactor(30, g, p), FatalError) << g << "/" << p;
}

// --- Dialogue ----------------------------------------------------------------

std::string goldenText(const std::string& name, const std::string& actual) {
  const std::filesystem::path file = std::filesystem::path(ERRSCOPE_TEST_DIR) / "tables" / "golden" / (name + ".txt");
  if (const char* update = std::getenv("ERRSCOPE_UPDATE_GOLDEN"); update && std::string(update) == "1")
    std::ofstream(file, std::ios::binary) << actual;
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Dialogue {
  AnalysisState state;
  testing::ScriptedTerminal terminal;
  Console console{terminal, [] { return 0.0f; }};
  explicit Dialogue(std::vector<std::string> answers) : terminal(6, std::move(answers)) {}
};

TEST(SelectToleranceFactor, ProgressLineShowsThePercentageLoaded) {
  Dialogue d({"3", "3"});
  SelectToleranceFactor(d.state, d.console, 30);
  ASSERT_EQ(d.terminal.progressRows.size(), static_cast<std::size_t>(ToleranceRowCount));
  EXPECT_EQ(d.terminal.progressRows[0], "        Completed:   0.52%");
  EXPECT_EQ(d.terminal.progressRows[96], "        Completed:  50.00%");
  EXPECT_EQ(d.terminal.progressRows[193], "        Completed: 100.00%");
}

TEST(SelectToleranceFactor, SetsTheChoicesTheRowAndTheFactor) {
  Dialogue d({"4", "5"});
  d.state.NearestTableRow = 7;  // left over from the normality table
  SelectToleranceFactor(d.state, d.console, 30);
  EXPECT_EQ(d.state.ToleranceConfidenceChoice, 4);
  EXPECT_EQ(d.state.ToleranceProportionChoice, 5);
  EXPECT_EQ(d.state.NearestTableRow, 29.0f);
  EXPECT_EQ(d.state.ToleranceFactor, 4.768f);
  EXPECT_EQ(d.console.screen().rowText(1), "*** PLEASE WAIT ***");
  EXPECT_EQ(d.console.screen().rowText(2), "");
  EXPECT_EQ(d.console.row(), 3);
}

TEST(SelectToleranceFactor, LargeSampleUsesTheLimitRow) {
  Dialogue d({"1", "3"});
  SelectToleranceFactor(d.state, d.console, 5460);
  EXPECT_EQ(d.state.ToleranceFactor, 1.960f);
}

TEST(SelectToleranceFactor, MenusRefuseNumbersOutsideTheirRange) {
  // 7 is no confidence reference no., 2.5 reads as 2; 6 is no proportion number.
  Dialogue d({"7", "2.5", "6", "3"});
  SelectToleranceFactor(d.state, d.console, 30);
  EXPECT_EQ(d.state.ToleranceConfidenceChoice, 2);
  EXPECT_EQ(d.state.ToleranceProportionChoice, 3);
  EXPECT_EQ(d.state.ToleranceFactor, 2.413f);
  ASSERT_EQ(d.terminal.waits.size(), 4u);
  const std::string& lastWait = d.terminal.waits.back();
  EXPECT_EQ(lastWait, goldenText("tolerance_menus", lastWait));
}

TEST(SelectToleranceFactor, AnswerThatIsNoNumberIsRedoneFromStart) {
  Dialogue d({"x", "3", "3"});
  SelectToleranceFactor(d.state, d.console, 30);
  ASSERT_EQ(d.terminal.waits.size(), 3u);
  EXPECT_NE(d.terminal.waits[1].find("\nRedo from start\nEnter the reference no. for the probability level"),
            std::string::npos);
  EXPECT_EQ(d.state.ToleranceFactor, 2.549f);
}

}  // namespace
}  // namespace errscope
