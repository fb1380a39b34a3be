#include "console/line_editor.h"

#include <algorithm>
#include <string_view>

#include "screen/cp437.h"

namespace errscope {
namespace {

constexpr long Cols = Screen::Cols;

int RowOf(long cell) { return static_cast<int>(cell / Cols) + 1; }
int ColOf(long cell) { return static_cast<int>(cell % Cols) + 1; }

long PrintCell(const Screen& screen) { return (screen.row() - 1L) * Cols + screen.col() - 1; }

}  // namespace

LineEditor::LineEditor(Screen& screen)
    : screen_(screen), startRow_(screen.row()), startCol_(screen.col()) {}

long LineEditor::cellOf(std::size_t index) const {
  return (startRow_ - 1L) * Cols + (startCol_ - 1) + static_cast<long>(index);
}

std::size_t LineEditor::hiddenCount() const {
  const long first = cellOf(0);
  return first < 0 ? static_cast<std::size_t>(-first) : 0;
}

LineEditor::Step LineEditor::apply(const Key& key) {
  const std::size_t length = text_.size();
  switch (key.kind) {
    case KeyKind::Character: {
      const int byte = cp437::ByteFor(key.ch);
      if (byte < 0) return Step::Bell;
      insert(static_cast<char>(byte));
      break;
    }
    case KeyKind::Enter:
      point_ = length;
      placeCursor();
      return Step::Done;
    case KeyKind::Backspace:
      if (point_ == 0) return Step::Editing;
      --point_;
      erase(point_, 1);
      break;
    case KeyKind::Delete:
      if (point_ == length) return Step::Editing;
      erase(point_, 1);
      break;
    case KeyKind::Left:
      point_ -= point_ > 0 ? 1 : 0;
      break;
    case KeyKind::Right:
      point_ += point_ < length ? 1 : 0;
      break;
    case KeyKind::Home:
      point_ = 0;
      break;
    case KeyKind::End:
      point_ = length;
      break;
    case KeyKind::EraseLine:
      point_ = 0;
      erase(0, length);
      break;
    case KeyKind::EraseToEnd:
      erase(point_, length - point_);
      break;
    case KeyKind::Undecodable:
      return Step::Bell;
    case KeyKind::Other:
      return Step::Editing;
  }
  placeCursor();
  return Step::Editing;
}

void LineEditor::insert(char byte) {
  text_.insert(point_, 1, byte);
  rewriteFrom(point_, text_.size() - 1);
  ++point_;
}

void LineEditor::erase(std::size_t from, std::size_t count) {
  if (count == 0) return;
  const std::size_t oldLength = text_.size();
  text_.erase(from, count);
  rewriteFrom(from, oldLength);
}

void LineEditor::rewriteFrom(std::size_t from, std::size_t oldLength) {
  const std::size_t length = text_.size();
  const std::size_t hidden = hiddenCount();
  const std::size_t first = std::max(from, hidden);
  if (first < length) {
    moveBefore(first);
    screen_.printRaw(std::string_view(text_).substr(first));
    // Running past row 24 scrolled the screen: the start moved up with it.
    const long scrolledRows = (cellOf(length) - PrintCell(screen_)) / Cols;
    startRow_ -= static_cast<int>(scrolledRows);
  }
  const std::size_t blankFrom = std::max(length, hidden);
  if (blankFrom < oldLength) {
    // Cells the longer echo covered: on the screen, and never past its end,
    // so the blanks cannot scroll.
    const long cell = cellOf(blankFrom);
    screen_.locate(RowOf(cell), ColOf(cell));
    screen_.printRaw(std::string(oldLength - blankFrom, ' '));
  }
}

// The cell of the character at `index`.  Writing column 80 moves the print
// position on at once (scrolling from row 24, which moves the start up), so
// the place after the answer is a cell on the screen too.
void LineEditor::moveBefore(std::size_t index) {
  const long cell = cellOf(index);
  if (cell < 0)
    screen_.locate(1, 1);  // it has scrolled off the top
  else
    screen_.locate(RowOf(cell), ColOf(cell));
}

void LineEditor::placeCursor() { moveBefore(point_); }

}  // namespace errscope
