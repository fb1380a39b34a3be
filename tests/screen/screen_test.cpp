#include "screen/screen.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "core/fatal_error.h"

namespace errscope {
namespace {

TEST(ScreenPrinting, NumberThenTextWithoutLineEnds) {
  Screen s;
  s.printNumber(5);
  s.print("x");
  EXPECT_EQ(s.rowText(1), " 5 x");
  EXPECT_EQ(s.col(), 5);
}

TEST(ScreenPrinting, FitOrNewLineRule) {
  Screen s;
  s.print(std::string(75, 'a'));
  s.print("bcdef");  // exactly fits the five columns left; column 80 moves the cursor on
  EXPECT_EQ(s.rowText(1), std::string(75, 'a') + "bcdef");
  EXPECT_EQ(s.row(), 2);
  EXPECT_EQ(s.col(), 1);
  s.print("g");
  EXPECT_EQ(s.rowText(2), "g");

  Screen t;
  t.print(std::string(70, 'a'));
  t.print(std::string(11, 'b'));  // longer than the 10 columns left
  EXPECT_EQ(t.rowText(1), std::string(70, 'a'));
  EXPECT_EQ(t.rowText(2), std::string(11, 'b'));

  Screen u;  // a text longer than a row, from column 1, wraps
  u.print(std::string(85, 'c'));
  EXPECT_EQ(u.rowText(2), "ccccc");
}

// Writing column 80 moves the cursor to the next row at once, so the line
// end that follows moves one row further and leaves an empty row.
TEST(ScreenPrinting, ExactlyEightyCharactersThenLineEndLeavesAnEmptyRow) {
  Screen s;
  s.print(std::string(80, 'z'), End::Line);
  s.print("next");
  EXPECT_EQ(s.rowText(2), "");
  EXPECT_EQ(s.rowText(3), "next");
}

TEST(ScreenScrolling, WritingColumnEightyOfRowTwentyFourScrolls) {
  Screen s;
  s.print("top");
  s.locate(24, 80);
  s.printRaw("z");
  EXPECT_EQ(s.rowText(1), "");  // "top" has scrolled off
  EXPECT_EQ(s.rowText(23), std::string(79, ' ') + "z");
  EXPECT_EQ(s.row(), 24);
  EXPECT_EQ(s.col(), 1);
  s.locate(25, 80);  // row 25 does not scroll: the cursor stays in its last column
  s.printRaw("y");
  EXPECT_EQ(s.row(), 25);
  EXPECT_EQ(s.col(), 80);
  EXPECT_EQ(s.rowText(23), std::string(79, ' ') + "z");
}

TEST(ScreenPrinting, RawTextIgnoresFitRule) {
  Screen s;
  s.print(std::string(78, 'a'));
  s.printRaw("prompt");
  EXPECT_EQ(s.rowText(1), std::string(78, 'a') + "pr");
  EXPECT_EQ(s.rowText(2), "ompt");
}

TEST(ScreenPrinting, PrintZones) {
  struct Case {
    int textLength;
    int expectedColumn;
  } cases[] = {{12, 15}, {5, 15}, {14, 29}, {0, 15}, {27, 29}, {56, 1}};
  for (const Case& c : cases) {
    Screen s;
    s.print(std::string(static_cast<std::size_t>(c.textLength), 'v'), End::Zone);
    EXPECT_EQ(s.col(), c.expectedColumn) << c.textLength;
    EXPECT_EQ(s.row(), c.expectedColumn == 1 ? 2 : 1) << c.textLength;
  }
}

TEST(ScreenPrinting, TabToColumn) {
  Screen s;
  s.print(std::string(29, 'a'));  // cursor at column 30
  s.tab(25);
  EXPECT_EQ(s.row(), 2);
  EXPECT_EQ(s.col(), 25);
  s.tab(25);  // already there: nothing
  EXPECT_EQ(s.col(), 25);
  s.tab(0);  // below 1 counts as 1: a new row
  EXPECT_EQ(s.row(), 3);
  s.tab(85);  // beyond 80 wraps to column 5
  EXPECT_EQ(s.col(), 5);
}

TEST(ScreenScrolling, RowsOneToTwentyFourScrollRowTwentyFiveStays) {
  Screen s;
  s.locate(25, 1);
  s.printRaw("status");
  s.locate(1, 1);
  for (int i = 1; i <= 26; ++i) s.print("line " + std::to_string(i), End::Line);
  EXPECT_EQ(s.rowText(1), "line 4");
  EXPECT_EQ(s.rowText(23), "line 26");
  EXPECT_EQ(s.rowText(24), "");
  EXPECT_EQ(s.row(), 24);
  EXPECT_EQ(s.rowText(25), "status");
}

TEST(ScreenCursor, LocateOutsideTheScreenIsIllegal) {
  Screen s;
  EXPECT_THROW(s.locate(26, 1), FatalError);
  EXPECT_THROW(s.locate(1, 0), FatalError);
  s.locate(25, 80);
  EXPECT_EQ(s.row(), 25);
}

// A text is written a row's run at a time; the cells, cursor and scrolling
// must be those of writing it one character at a time, from any position.
TEST(ScreenPrinting, RunsOfTextMatchCharacterByCharacterWriting) {
  std::mt19937 random(20261222);
  for (int trial = 0; trial < 300; ++trial) {
    Screen whole, single;
    const int row = std::uniform_int_distribution<int>(1, Screen::Rows)(random);
    const int col = std::uniform_int_distribution<int>(1, Screen::Cols)(random);
    const auto length = std::uniform_int_distribution<std::size_t>(0, 500)(random);
    std::string text;
    for (std::size_t i = 0; i < length; ++i) text.push_back(static_cast<char>('!' + i % 90));
    SCOPED_TRACE("from row " + std::to_string(row) + ", column " + std::to_string(col) + ", " +
                 std::to_string(length) + " characters");
    for (Screen* s : {&whole, &single}) {
      for (int r = 1; r <= Screen::Rows; ++r) {
        s->locate(r, 1);
        s->printRaw(std::string(79, static_cast<char>('a' + r)));
      }
      s->locate(row, col);
    }
    whole.printRaw(text);
    for (const char c : text) single.printRaw(std::string_view(&c, 1));
    ASSERT_EQ(whole.text(), single.text());
    ASSERT_EQ(whole.row(), single.row());
    ASSERT_EQ(whole.col(), single.col());
  }
}

TEST(ScreenColour, CellsKeepTheColourTheyWerePrintedIn) {
  Screen s;
  s.print("a");
  s.setColour(15);
  s.print("B");
  s.setColour(7);
  EXPECT_EQ(s.cell(1, 1).colour, 7);
  EXPECT_EQ(s.cell(1, 2).colour, 15);
  s.clear();
  EXPECT_EQ(s.cell(1, 2).colour, 7);
  EXPECT_EQ(s.row(), 1);
}

}  // namespace
}  // namespace errscope
