// What a terminal backend must send after a change of the Screen: for each
// row, the span from its first to its last changed cell.
#include "console/screen_changes.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace errscope {

void PrintTo(const CellSpan& span, std::ostream* out) {
  *out << "row " << span.row << " columns " << span.first << "-" << span.last;
}

namespace {

std::vector<CellSpan> wholeRows() {
  std::vector<CellSpan> all;
  for (int r = 1; r <= Screen::Rows; ++r) all.push_back({r, 1, Screen::Cols});
  return all;
}

TEST(ScreenChanges, FirstUpdateAndUpdateAfterInvalidateCoverEveryRowWhole) {
  Screen screen;
  ScreenChanges changes;
  EXPECT_EQ(changes.update(screen), wholeRows());
  EXPECT_TRUE(changes.update(screen).empty());
  changes.invalidate();
  EXPECT_EQ(changes.update(screen), wholeRows());
}

TEST(ScreenChanges, SpansOfOneChange) {
  struct Case {
    const char* name;
    std::function<void(Screen&)> change;
    std::vector<CellSpan> spans;
  };
  const std::vector<Case> cases = {
      {"a typed character", [](Screen& s) { s.locate(19, 43); s.printRaw("t"); }, {{19, 43, 43}}},
      {"column 1 and column 80", [](Screen& s) { s.locate(3, 80); s.printRaw("ab"); }, {{3, 80, 80}, {4, 1, 1}}},
      {"two cells of a row: the span between them",
       [](Screen& s) { s.locate(5, 10); s.printRaw("x"); s.locate(5, 20); s.printRaw("y"); }, {{5, 10, 20}}},
      {"the same character again", [](Screen& s) { s.locate(1, 2); s.printRaw("a"); }, {}},
      {"the colour alone", [](Screen& s) { s.locate(1, 2); s.setColour(15); s.printRaw("a"); }, {{1, 2, 2}}},
      {"a cursor move", [](Screen& s) { s.locate(12, 7); }, {}},
      {"a scroll: each row where it differs from the row below",
       [](Screen& s) { s.locate(24, 1); s.endLine(); }, {{1, 2, 2}, {2, 1, 3}, {3, 1, 3}}},
      {"a clear", [](Screen& s) { s.clear(); }, {{1, 2, 2}, {3, 1, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screen screen;
    screen.locate(1, 2);
    screen.printRaw("a");
    screen.locate(3, 1);
    screen.printRaw("bcd");
    ScreenChanges changes;
    changes.update(screen);
    c.change(screen);
    EXPECT_EQ(changes.update(screen), c.spans);
  }
}

// Random prints, moves, scrolls and clears: copying only the spans keeps a
// copy equal to the screen, and each span starts and ends on a changed cell.
TEST(ScreenChanges, CopyingTheSpansKeepsACopyOfTheScreen) {
  std::mt19937 random(20261222);
  Screen screen;
  ScreenChanges changes;
  std::array<std::array<Cell, Screen::Cols>, Screen::Rows> copy{};
  for (auto& row : copy) row.fill(Cell{'?', 0});
  for (int step = 0; step < 3000; ++step) {
    const int what = std::uniform_int_distribution<int>(0, 99)(random);
    if (what < 60) {
      screen.setColour(what % 7 == 0 ? 15 : 7);
      screen.printRaw(std::string(std::uniform_int_distribution<std::size_t>(1, 120)(random),
                                  static_cast<char>('a' + step % 26)));
    } else if (what < 90) {
      screen.locate(std::uniform_int_distribution<int>(1, Screen::Rows)(random),
                    std::uniform_int_distribution<int>(1, Screen::Cols)(random));
    } else if (what < 98) {
      screen.locateRow(std::uniform_int_distribution<int>(1, Screen::TextRows)(random));
      screen.endLine();
    } else {
      screen.clear();
    }
    for (const CellSpan& span : changes.update(screen)) {
      if (step > 0) {
        EXPECT_NE(copy[span.row - 1][span.first - 1], screen.cell(span.row, span.first)) << "step " << step;
        EXPECT_NE(copy[span.row - 1][span.last - 1], screen.cell(span.row, span.last)) << "step " << step;
      }
      for (int c = span.first; c <= span.last; ++c) copy[span.row - 1][c - 1] = screen.cell(span.row, c);
    }
    for (int r = 1; r <= Screen::Rows; ++r)
      for (int c = 1; c <= Screen::Cols; ++c)
        ASSERT_EQ(copy[r - 1][c - 1], screen.cell(r, c)) << "step " << step << ", row " << r << ", column " << c;
  }
}

}  // namespace
}  // namespace errscope
