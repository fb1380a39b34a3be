// Line editing on the Screen model: key scripts -> the answer, the rows that
// show it and the print position, also across the wrap after column 80, a
// scroll below row 24 and an answer longer than the screen.
#include "console/line_editor.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

namespace errscope {
namespace {

// Keys written as text: "<Left>", "<Right>", "<Home>", "<End>", "<Del>",
// "<BS>", "<C-u>", "<C-k>", "<Enter>", "<Tab>" (a key without meaning in a
// line), "<Bad>" (undecodable input), "<U+20AC>" (a character by its code
// point); any other character is typed as it stands.
std::vector<Key> keysOf(const std::string& script) {
  static const std::map<std::string, KeyKind> Named = {
      {"Left", KeyKind::Left},       {"Right", KeyKind::Right},     {"Home", KeyKind::Home},
      {"End", KeyKind::End},         {"Del", KeyKind::Delete},      {"BS", KeyKind::Backspace},
      {"C-u", KeyKind::EraseLine},   {"C-k", KeyKind::EraseToEnd},  {"Enter", KeyKind::Enter},
      {"Tab", KeyKind::Other},       {"Bad", KeyKind::Undecodable}};
  std::vector<Key> keys;
  for (std::size_t i = 0; i < script.size(); ++i) {
    const std::size_t close = script[i] == '<' ? script.find('>', i) : std::string::npos;
    if (close == std::string::npos) {
      keys.push_back({KeyKind::Character, static_cast<unsigned char>(script[i])});
      continue;
    }
    const std::string name = script.substr(i + 1, close - i - 1);
    if (name.rfind("U+", 0) == 0)
      keys.push_back({KeyKind::Character, static_cast<char32_t>(std::stoul(name.substr(2), nullptr, 16))});
    else
      keys.push_back({Named.at(name)});
    i = close;
  }
  return keys;
}

std::string prompt(int length) { return std::string(length, '>'); }
std::string repeat(const std::string& text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += text;
  return all;
}

// A screen whose prompt leaves the print position at (row, col): the row
// holds col - 1 '>' before it (col 81: a full row, which moves the print
// position to the next row at once).
Screen screenAt(int row, int col) {
  Screen screen;
  screen.locate(row, 1);
  screen.printRaw(prompt(col - 1));
  return screen;
}

struct Case {
  const char* name;
  int row, col;  // the print position the prompt leaves
  std::string keys;
  std::string answer;
  std::map<int, std::string> rows;  // row -> its text (trailing blanks trimmed)
  int cursorRow, cursorCol;         // the print position after the keys
};

TEST(LineEditor, KeyScriptsGiveTheAnswerAsShown) {
  const std::string p75 = prompt(75);
  const Case cases[] = {
      {"typing echoes at the print position", 1, 3, "abc", "abc", {{1, ">>abc"}}, 1, 6},
      {"Left, then a character is inserted", 1, 3, "abd<Left>c", "abcd", {{1, ">>abcd"}}, 1, 6},
      {"Home, Right and End move the edit point", 1, 3, "bd<Home>a<Right>c<End>e", "abcde", {{1, ">>abcde"}}, 1, 8},
      {"Backspace in the middle blanks the cell left over", 1, 3, "abXc<Left><BS>", "abc", {{1, ">>abc"}}, 1, 5},
      {"Delete takes the character at the edit point", 1, 3, "aXbc<Home><Right><Del>", "abc", {{1, ">>abc"}}, 1, 4},
      {"nothing to take back at the start or delete at the end", 1, 3, "<BS>ab<Del><Home><BS><Left>", "ab",
       {{1, ">>ab"}}, 1, 3},
      {"Ctrl-U erases the line", 1, 3, "abc<Left><C-u>x", "x", {{1, ">>x"}}, 1, 4},
      {"Ctrl-K erases to the end", 1, 3, "abcdef<Left><Left><Left><C-k>", "abc", {{1, ">>abc"}}, 1, 6},
      {"keys without meaning and refused characters change nothing", 1, 3, "a<Tab>b<U+20AC><Bad>c", "abc",
       {{1, ">>abc"}}, 1, 6},
      {"a character is stored as its code page 437 byte", 1, 3, "<U+00E9>t<U+2591>", "\x82t\xb0",
       {{1, ">>\x82t\xb0"}}, 1, 6},
      {"Enter leaves the print position right after the answer", 1, 3, "abc<Home><Enter>", "abc", {{1, ">>abc"}}, 1, 6},
      {"an answer wraps after column 80", 1, 76, "abcdefgh", "abcdefgh", {{1, p75 + "abcde"}, {2, "fgh"}}, 2, 4},
      {"Left crosses the wrap back onto the row above", 1, 76, "abcdefgh<Left><Left><Left><Left>", "abcdefgh",
       {{1, p75 + "abcde"}, {2, "fgh"}}, 1, 80},
      {"the edit point on the first cell of the next row", 1, 76, "abcdefgh<Left><Left><Left>", "abcdefgh",
       {{1, p75 + "abcde"}, {2, "fgh"}}, 2, 1},
      {"an insertion carries a character across the wrap", 1, 76, "bcdefgh<Home>a", "abcdefgh",
       {{1, p75 + "abcde"}, {2, "fgh"}}, 1, 77},
      {"a deletion pulls one back and blanks the last cell", 1, 76, "abcdefgh<Home><Del>", "bcdefgh",
       {{1, p75 + "bcdef"}, {2, "gh"}}, 1, 76},
      {"an answer ending in column 80 leaves the print position on the next row", 1, 76, "abcde<Left><Right>",
       "abcde", {{1, p75 + "abcde"}, {2, ""}}, 2, 1},
      {"Ctrl-K back to column 80 leaves the print position on the next row", 1, 76,
       "abcdefg<Left><Left><C-k><Enter>", "abcde", {{1, p75 + "abcde"}, {2, ""}}, 2, 1},
      {"a prompt that fills its row: the answer starts on the next", 1, 81, "ab<Home>", "ab",
       {{1, prompt(80)}, {2, "ab"}}, 2, 1},
      {"erasing such an answer goes back to the start of that row", 1, 81, "ab<C-u>", "",
       {{1, prompt(80)}, {2, ""}}, 2, 1},
      {"running past row 24 scrolls the screen", 24, 76, "abcdefgh", "abcdefgh",
       {{22, ""}, {23, p75 + "abcde"}, {24, "fgh"}}, 24, 4},
      {"editing after the scroll follows the moved rows", 24, 76, "abcdefgh<Home><Del>", "bcdefgh",
       {{22, ""}, {23, p75 + "bcdef"}, {24, "gh"}}, 23, 76},
      {"an insertion that runs past row 24 scrolls", 24, 76, "abcde<Home>X", "Xabcde",
       {{22, ""}, {23, p75 + "Xabcd"}, {24, "e"}}, 23, 77},
      {"erasing after the scroll, then typing again, does not scroll twice", 24, 76,
       "abcdefgh<BS><BS><BS><BS><BS><BS><BS><BS>xyz", "xyz", {{22, ""}, {23, p75 + "xyz"}, {24, ""}}, 23, 79},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screen screen = screenAt(c.row, c.col);
    LineEditor editor(screen);
    for (const Key& key : keysOf(c.keys)) editor.apply(key);
    EXPECT_EQ(editor.answer(), c.answer);
    for (const auto& [row, text] : c.rows) EXPECT_EQ(screen.rowText(row), text) << "row " << row;
    EXPECT_EQ(screen.row(), c.cursorRow);
    EXPECT_EQ(screen.col(), c.cursorCol);
  }
}

TEST(LineEditor, EnterFinishesAndRefusedKeysRingTheBell) {
  struct Step {
    const char* name;
    Key key;
    LineEditor::Step expected;
  } steps[] = {
      {"a character with a glyph", {KeyKind::Character, U'a'}, LineEditor::Step::Editing},
      {"a character without a glyph", {KeyKind::Character, U'€'}, LineEditor::Step::Bell},
      {"undecodable input", {KeyKind::Undecodable}, LineEditor::Step::Bell},
      {"a function key", {KeyKind::Other}, LineEditor::Step::Editing},
      {"Home", {KeyKind::Home}, LineEditor::Step::Editing},
      {"Enter", {KeyKind::Enter}, LineEditor::Step::Done},
  };
  Screen screen;
  LineEditor editor(screen);
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    EXPECT_EQ(editor.apply(s.key), s.expected);
  }
  EXPECT_EQ(editor.answer(), "a");
}

// An answer longer than the screen: the characters that scrolled off the top
// stay in the answer, the rows show the rest at their places, and an edit
// among the hidden ones shifts what is shown.
TEST(LineEditor, AnswerLongerThanTheScreenStaysConsistent) {
  std::string typed;
  for (int i = 0; i < 2000; ++i) typed.push_back(static_cast<char>('a' + i % 26));
  Screen screen = screenAt(24, 11);
  LineEditor editor(screen);
  const auto type = [&editor](const std::string& keys) {
    for (const Key& key : keysOf(keys)) editor.apply(key);
  };
  // Rows 1–24 show the answer's character i in cell startCell + i (cell:
  // (row - 1) * 80 + column - 1), blanks elsewhere.
  const auto expectShown = [&screen, &editor](long startCell, const char* step) {
    SCOPED_TRACE(step);
    const std::string& answer = editor.answer();
    for (int r = 1; r <= Screen::TextRows; ++r) {
      std::string row;
      for (long cell = (r - 1) * 80L; cell < r * 80L; ++cell) {
        const long i = cell - startCell;
        row.push_back(i >= 0 && i < static_cast<long>(answer.size()) ? answer[i] : ' ');
      }
      row.erase(row.find_last_not_of(' ') + 1);
      ASSERT_EQ(screen.rowText(r), row) << "row " << r;
    }
  };
  // From cell 1850 (row 24, column 11) 2000 characters scroll 25 rows.
  type(typed);
  expectShown(1850 - 25 * 80, "typed");
  type("<Home><Del>");
  EXPECT_EQ(editor.answer(), typed.substr(1));
  expectShown(-150, "the first, hidden character deleted");
  EXPECT_EQ(screen.row(), 1);
  EXPECT_EQ(screen.col(), 1);
  type("X");
  EXPECT_EQ(editor.answer(), "X" + typed.substr(1));
  expectShown(-150, "a hidden character inserted");
  type("<End>" + std::string(71, 'Y'));
  expectShown(-230, "71 more at the end scroll one row");
  type(repeat("<BS>", 2070) + "<Enter>");
  EXPECT_EQ(editor.answer(), "X");
  expectShown(-230, "all but the first taken back");
}

// Random key sequences from random prompt ends, against a reference: the
// answer's character i stays in cell L0 + i counted before any scroll; the
// screen has scrolled by the most rows the echo ever needed (a character in
// column 80 of row 24 scrolls at once);
// a cell the echo covered once and no longer covers is blank, every other
// cell shows what was there before (scrolled).
TEST(LineEditor, RandomEditsKeepTheCellsEqualToTheAnswer) {
  const KeyKind kinds[] = {KeyKind::Left, KeyKind::Right, KeyKind::Home, KeyKind::End, KeyKind::Delete,
                           KeyKind::Backspace, KeyKind::EraseLine, KeyKind::EraseToEnd};
  std::mt19937 random(20240607);
  for (int run = 0; run < 150; ++run) {
    const int row = std::uniform_int_distribution<int>(1, Screen::TextRows)(random);
    const int col = std::uniform_int_distribution<int>(1, Screen::Cols + 1)(random);
    SCOPED_TRACE("run " + std::to_string(run) + " from row " + std::to_string(row) + ", column " + std::to_string(col));
    Screen before;  // rows of letters above the prompt, blanks below it
    for (int r = 1; r < row; ++r) before.printRaw(std::string(Screen::Cols, static_cast<char>('A' + r)));
    before.locate(row, 1);
    before.printRaw(prompt(col - 1));
    Screen screen = before;
    LineEditor editor(screen);
    // The prompt may have filled row 24 and scrolled already: the answer
    // starts where the prompt left the print position.
    const long start = (before.row() - 1L) * 80 + before.col() - 1;
    long scrolled = 0;
    std::size_t longest = 0;
    for (int step = 0; step < 300; ++step) {
      const bool typing = std::uniform_int_distribution<int>(0, 2)(random) > 0;
      const int big = std::uniform_int_distribution<int>(0, 99)(random);
      const int times = big == 0 ? 700 : 1;  // now and then a long run, to scroll far
      for (int t = 0; t < times; ++t)
        editor.apply(typing ? Key{KeyKind::Character, static_cast<char32_t>('a' + step % 26)}
                            : Key{kinds[std::uniform_int_distribution<int>(0, 7)(random)]});
      const long length = static_cast<long>(editor.answer().size());
      longest = std::max(longest, editor.answer().size());
      // Writing column 80 of row 24 (cell 1919) scrolls at once.
      scrolled = std::max(scrolled, (start + length - 1840) / 80);
      for (int r = 1; r <= Screen::TextRows; ++r) {
        for (int c = 1; c <= Screen::Cols; ++c) {
          const long cell = (r - 1L) * 80 + c - 1 + 80 * scrolled;  // counted before any scroll
          const long i = cell - start;
          unsigned char expected = ' ';
          if (i >= 0 && i < length)
            expected = static_cast<unsigned char>(editor.answer()[i]);
          else if ((i < 0 || i >= static_cast<long>(longest)) && cell < 1920)
            expected = before.cell(static_cast<int>(cell / 80) + 1, static_cast<int>(cell % 80) + 1).ch;
          ASSERT_EQ(screen.cell(r, c).ch, expected) << "step " << step << ", row " << r << ", column " << c;
        }
      }
      const long point = start + static_cast<long>(editor.point()) - 80 * scrolled;
      if (editor.point() < editor.answer().size() && point >= 0) {
        ASSERT_EQ(screen.row(), point / 80 + 1) << "step " << step;
        ASSERT_EQ(screen.col(), point % 80 + 1) << "step " << step;
      }
    }
  }
}

}  // namespace
}  // namespace errscope
