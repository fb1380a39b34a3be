#pragma once
// The 80×25 text screen as a model: cells, cursor and colour, with the printing
// rules (line wrap, the fit-or-new-line rule, print zones, tab to column n,
// scrolling of rows 1–24) implemented once, here.  No I/O: terminal backends
// mirror the cells, tests read them.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace errscope {

struct Cell {
  unsigned char ch = ' ';
  unsigned char colour = 7;
  bool operator==(const Cell&) const = default;
};

// What follows an item of a print list: nothing, a line end, or a print zone.
enum class End { None, Line, Zone };

class Screen {
 public:
  static constexpr int Rows = 25;
  static constexpr int Cols = 80;
  static constexpr int TextRows = 24;  // rows 1..24 scroll; row 25 does not

  Screen() { clear(); }

  void clear();
  // Cursor moves; rows 1..25, columns 1..80, else "Illegal function call".
  void locate(int row, int col);
  void locateRow(int row) { locate(row, col_); }
  void locateCol(int col) { locate(row_, col); }
  int row() const { return row_; }
  // Column of the print position, 1..80.  A character put in column 80 moves
  // the cursor to column 1 of the next row at once.
  int col() const { return col_; }
  void setColour(int colour) { colour_ = static_cast<unsigned char>(colour); }
  int colour() const { return colour_; }

  // An item of a print list: the fit-or-new-line rule applies first.
  void print(std::string_view text, End ending = End::None);
  // A number in the single-precision number format (sign position, digits, one blank).
  void printNumber(float value, End ending = End::None);
  // A number through a template such as "###.##"; no fit rule, no trailing blank.
  void printTemplate(std::string_view pattern, float value, End ending = End::None);
  // Characters written as they stand (prompts, echoed answers): no fit rule.
  void printRaw(std::string_view text);
  void tab(int column);
  void zone();
  void endLine();


  const Cell& cell(int row, int col) const { return cells_[row - 1][col - 1]; }
  // Row text with trailing blanks removed.
  std::string rowText(int row) const;
  // The 25 rows, each trimmed, joined by line feeds (25 lines).
  std::string text() const;
  // Bumped by every change of cells or cursor, so a backend can skip redraws.
  std::uint64_t revision() const { return revision_; }

 private:
  void put(unsigned char ch);
  void scroll();

  std::array<std::array<Cell, Cols>, Rows> cells_{};
  int row_ = 1, col_ = 1;
  unsigned char colour_ = 7;
  std::uint64_t revision_ = 0;
};

}  // namespace errscope
