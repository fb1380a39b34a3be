#include "tables/normality_table.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <sstream>
#include <vector>

#include "console/stream_terminal.h"
#include "dialogue/normality_test.h"
#include "stats/normality_correlation.h"

namespace errscope {
namespace {

// --- Built-in rows -----------------------------------------------------------

TEST(NormalityRows, SampleSizes) {
  int row = 1;
  for (int n = 3; n <= 50; ++n, ++row) EXPECT_EQ(BuiltInNormalityRow(row)[0], static_cast<float>(n)) << row;
  for (int n = 55; n <= 100; n += 5, ++row) EXPECT_EQ(BuiltInNormalityRow(row)[0], static_cast<float>(n)) << row;
  EXPECT_EQ(row, NormalityRowCount + 1);
}

TEST(NormalityRows, PointsNeverDecreaseAlongARow) {
  for (int row = 1; row <= NormalityRowCount; ++row) {
    const auto r = BuiltInNormalityRow(row);
    EXPECT_GT(r[1], 0.0f) << "row " << row;
    EXPECT_LE(r[NormalityRowWidth - 1], 1.0f) << "row " << row;
    for (int k = 2; k < NormalityRowWidth; ++k)
      EXPECT_LE(r[static_cast<std::size_t>(k - 1)], r[static_cast<std::size_t>(k)])
          << "row " << row << ", column " << k + 1;
  }
}

TEST(NormalityRows, SpotRows) {
  struct Spot {
    int row;
    std::array<float, NormalityRowWidth> values;
  };
  const std::array<Spot, 5> spots = {{
      {1,
       {3, 0.866f, 0.867f, 0.869f, 0.872f, 0.879f, 0.891f, 0.924f, 0.966f, 0.991f, 0.999f, 1.000f, 1.000f, 1.000f,
        1.000f}},
      {25,
       {27, 0.407f, 0.932f, 0.941f, 0.953f, 0.960f, 0.968f, 0.977f, 0.984f, 0.989f, 0.992f, 0.994f, 0.995f, 0.995f,
        0.996f}},
      {48,
       {50, 0.326f, 0.959f, 0.965f, 0.972f, 0.977f, 0.981f, 0.986f, 0.990f, 0.993f, 0.995f, 0.996f, 0.996f, 0.997f,
        0.997f}},
      {49,
       {55, 0.315f, 0.962f, 0.967f, 0.974f, 0.978f, 0.982f, 0.987f, 0.991f, 0.994f, 0.995f, 0.996f, 0.997f, 0.997f,
        0.997f}},
      {58,
       {100, 0.252f, 0.979f, 0.981f, 0.984f, 0.987f, 0.989f, 0.992f, 0.994f, 0.996f, 0.997f, 0.998f, 0.998f, 0.998f,
        0.998f}},
  }};
  for (const Spot& s : spots) {
    const auto r = BuiltInNormalityRow(s.row);
    for (std::size_t k = 0; k < s.values.size(); ++k)
      EXPECT_EQ(r[k], s.values[k]) << "row " << s.row << ", column " << k + 1;
  }
}

// Level 0 is the smallest coefficient of its sample size, reached by n − 1
// equal values and one larger: the kernel's coefficient of such a series
// agrees with it to the table's three decimals.
TEST(NormalityRows, LevelZeroIsTheCoefficientOfOneOutlier) {
  for (int row = 1; row <= NormalityRowCount; ++row) {
    const auto r = BuiltInNormalityRow(row);
    const auto n = static_cast<std::size_t>(r[0]);
    std::vector<float> values(n, 0.0f), scores(n);
    values.back() = 1;
    EXPECT_NEAR(CorrelateWithNormalScores(values, scores).r, r[1], 0.001) << "n = " << n;
  }
}

// --- Working table -------------------------------------------------------------

TEST(LoadNormalityTable, PrintsReadingAndFillsTheWorkingColumns) {
  std::istringstream in;
  std::ostringstream out;
  StreamTerminal terminal(in, out);
  Console console(terminal, [] { return 0.0f; });
  AnalysisState state;
  console.locate(9, 1);

  LoadNormalityTable(state, console, 60);
  EXPECT_EQ(console.screen().rowText(9), "Reading...");
  EXPECT_EQ(console.row(), 10);
  const SingleMatrix& t = state.NormalityTable;
  EXPECT_EQ(t.rowUpper(), 58);
  EXPECT_EQ(t.colUpper(), 17);
  EXPECT_EQ(t(49, NormalityDistanceColumn), 5);
  EXPECT_EQ(t(50, NormalityDistanceColumn), 0);
  EXPECT_EQ(t(58, NormalityDistanceColumn), 40);
  EXPECT_EQ(t(1, 6), 0.879f);
  EXPECT_EQ(t(58, 6), 0.987f);

  // A later load starts afresh from the first built-in row.
  LoadNormalityTable(state, console, 3);
  EXPECT_EQ(t(1, NormalityDistanceColumn), 0);
  EXPECT_EQ(t(2, NormalityDistanceColumn), 1);
  for (int j = 1; j <= NormalityRowCount; ++j) {
    EXPECT_EQ(t(j, NormalityRowNumberColumn), static_cast<float>(j));
    for (int col = 1; col <= NormalityRowWidth; ++col)
      EXPECT_EQ(t(j, col), BuiltInNormalityRow(j)[static_cast<std::size_t>(col - 1)]);
  }
  for (int col = 0; col <= 17; ++col) EXPECT_EQ(t(0, col), 0) << "row 0, column " << col;
  for (int j = 0; j <= 58; ++j) EXPECT_EQ(t(j, 0), 0) << "row " << j << ", column 0";
}

TEST(LoadNormalityTable, LastRowNearestForALargeSample) {
  SingleMatrix table;
  FillNormalityTable(table, 1000);
  EXPECT_EQ(table(58, NormalityDistanceColumn), 900);
  for (int j = 1; j < NormalityRowCount; ++j)
    EXPECT_GT(table(j, NormalityDistanceColumn), table(58, NormalityDistanceColumn)) << "row " << j;
}

}  // namespace
}  // namespace errscope
