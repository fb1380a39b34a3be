// Progress lines are rewritten in place and never scroll the screen, also
// when they stand on the last text row (many fields push them there).
#include <gtest/gtest.h>

#include <string>

#include "support/scenario.h"
#include "support/temp_dir.h"

namespace errscope::testing {
namespace {

// `fields` fields named f1, f2, …, `rows` rows of increasing values with
// errors that differ.
ScenarioRun runWide(int fields, int rows) {
  TempDir dir;
  std::string data, answers = "wide.dat\n" + std::to_string(fields) + "\n";
  for (int r = 1; r <= rows; ++r) {
    for (int f = 1; f <= fields; ++f) data += std::to_string(10 * f + r * r + (f == 2 ? r % 3 : 0)) + " ";
    data += "\n";
  }
  for (int f = 1; f <= fields; ++f) answers += "f" + std::to_string(f) + "\n";
  dir.write("wide.dat", data);
  return runScenario(dir.path().string(), answers + "1\n2\n6\n\n3\n3\n\nn\n");
}

std::string row(const std::string& screen, int number) {
  std::size_t start = 0;
  for (int r = 1; r < number; ++r) start = screen.find('\n', start) + 1;
  return screen.substr(start, screen.find('\n', start) - start);
}

// Every redraw of a progress line that stands on row 24 leaves the rows
// above it where the first redraw found them.
void expectInPlaceOnRowTwentyFour(const ScenarioRun& run, const std::string& label) {
  std::string above;
  int redraws = 0;
  for (const std::string& screen : run.progress) {
    if (row(screen, 24).rfind(label, 0) != 0) continue;
    const std::string rowsAbove = screen.substr(0, screen.find(row(screen, 24) + "\n"));
    if (redraws++ == 0) above = rowsAbove;
    EXPECT_EQ(rowsAbove, above) << "redraw " << redraws << " scrolled:\n" << screen;
  }
  EXPECT_GT(redraws, 1) << "no progress line on row 24 for " << label;
}

TEST(ProgressLines, CorrelationLineOnTheLastRowIsRewrittenInPlace) {
  const ScenarioRun run = runWide(14, 8);
  EXPECT_EQ(run.exitStatus, 0);
  expectInPlaceOnRowTwentyFour(run, "Calculating correlation coefficent (");
}

TEST(ProgressLines, LoadLineOnTheLastRowIsRewrittenInPlace) {
  const ScenarioRun run = runWide(21, 6);
  EXPECT_EQ(run.exitStatus, 0);
  expectInPlaceOnRowTwentyFour(run, "Left to read:");
}

}  // namespace
}  // namespace errscope::testing
