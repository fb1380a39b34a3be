#include "screen/screen.h"

#include <algorithm>

#include "core/fatal_error.h"
#include "format/number_format.h"

namespace errscope {

void Screen::clear() {
  for (auto& row : cells_) row.fill(Cell{});
  row_ = col_ = 1;
  ++revision_;
}

void Screen::locate(int row, int col) {
  if (row < 1 || row > Rows || col < 1 || col > Cols) Fail(msg::IllegalFunctionCall);
  row_ = row;
  col_ = col;
  ++revision_;
}

void Screen::scroll() {
  for (int r = 0; r + 1 < TextRows; ++r) cells_[r] = cells_[r + 1];
  cells_[TextRows - 1].fill(Cell{});
}

void Screen::endLine() {
  if (row_ >= TextRows) {
    scroll();
    row_ = TextRows;
  } else {
    ++row_;
  }
  col_ = 1;
  ++revision_;
}

// Writing column 80 moves the cursor to column 1 of the next row at once
// (scrolling from row 24), so a line end printed then moves one row further.
// Row 25 lies outside the text area: there the cursor stays in column 80.
void Screen::put(unsigned char ch) {
  cells_[row_ - 1][col_ - 1] = Cell{ch, colour_};
  ++revision_;
  if (col_ < Cols)
    ++col_;
  else if (row_ <= TextRows)
    endLine();
}

// As put() for each character, written a row's run at a time.
void Screen::printRaw(std::string_view text) {
  while (!text.empty()) {
    const auto room = static_cast<std::size_t>(Cols - col_ + 1);
    const std::size_t run = std::min(room, text.size());
    Cell* cell = &cells_[row_ - 1][col_ - 1];
    for (std::size_t i = 0; i < run; ++i) cell[i] = Cell{static_cast<unsigned char>(text[i]), colour_};
    text.remove_prefix(run);
    ++revision_;
    if (run < room)
      col_ += static_cast<int>(run);
    else if (row_ <= TextRows)
      endLine();  // column 80 was written
    else
      col_ = Cols;
  }
}

void Screen::print(std::string_view text, End ending) {
  const int left = Cols - col_ + 1;
  if (static_cast<int>(text.size()) > left && col_ != 1) endLine();
  printRaw(text);
  if (ending == End::Line) endLine();
  if (ending == End::Zone) zone();
}

void Screen::printNumber(float value, End ending) { print(FormatNumber(value), ending); }

void Screen::printTemplate(std::string_view pattern, float value, End ending) {
  printRaw(FormatTemplate(pattern, value));
  if (ending == End::Line) endLine();
  if (ending == End::Zone) zone();
}

void Screen::zone() {
  constexpr int Width = 14;
  const int next = ((col_ - 1) / Width + 1) * Width + 1;
  if (next >= 71) {
    endLine();
    return;
  }
  while (col_ < next) put(' ');
}

void Screen::tab(int column) {
  if (column < 1) column = 1;
  if (column > Cols) column = (column - 1) % Cols + 1;
  if (col_ > column) endLine();
  while (col_ < column) put(' ');
}

std::string Screen::rowText(int row) const {
  std::string line;
  for (const Cell& c : cells_[row - 1]) line.push_back(static_cast<char>(c.ch));
  line.erase(line.find_last_not_of(' ') + 1);
  return line;
}

std::string Screen::text() const {
  std::string all;
  for (int r = 1; r <= Rows; ++r) {
    all += rowText(r);
    all.push_back('\n');
  }
  return all;
}

}  // namespace errscope
