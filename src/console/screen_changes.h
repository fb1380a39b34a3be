#pragma once
// What a terminal backend has drawn of a Screen, so that it sends only the
// cells that changed since: for each row, the span from its first to its last
// changed cell.  A typed character then costs one cell, not 2,000.
#include <array>
#include <vector>

#include "screen/screen.h"

namespace errscope {

// Columns first..last (1-based, inclusive) of one row.
struct CellSpan {
  int row;
  int first;
  int last;
  bool operator==(const CellSpan&) const = default;
};

class ScreenChanges {
 public:
  // Forgets what was drawn (the terminal was cleared or showed something
  // else): the next update() covers every row whole.
  void invalidate() { valid_ = false; }

  // The spans of the rows whose cells differ from those last drawn, top to
  // bottom, one per row; from then on the screen counts as drawn.
  const std::vector<CellSpan>& update(const Screen& screen);

 private:
  std::array<std::array<Cell, Screen::Cols>, Screen::Rows> drawn_{};
  bool valid_ = false;
  std::vector<CellSpan> spans_;
};

}  // namespace errscope
