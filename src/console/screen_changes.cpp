#include "console/screen_changes.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace errscope {

// Rows are compared bytewise first: a Cell is two bytes without padding.
static_assert(std::has_unique_object_representations_v<Cell>);

const std::vector<CellSpan>& ScreenChanges::update(const Screen& screen) {
  spans_.clear();
  for (int r = 1; r <= Screen::Rows; ++r) {
    const Cell* now = &screen.cell(r, 1);
    auto& drawn = drawn_[r - 1];
    if (!valid_) {
      spans_.push_back({r, 1, Screen::Cols});
    } else {
      if (std::memcmp(drawn.data(), now, sizeof drawn) == 0) continue;  // the common case, at once
      const auto first = std::mismatch(drawn.begin(), drawn.end(), now);
      const auto last = std::mismatch(drawn.rbegin(), drawn.rend(),
                                      std::reverse_iterator<const Cell*>(now + Screen::Cols));
      spans_.push_back({r, static_cast<int>(first.first - drawn.begin()) + 1,
                        static_cast<int>(drawn.rend() - last.first)});
    }
    std::copy_n(now, Screen::Cols, drawn.begin());
  }
  valid_ = true;
  return spans_;
}

}  // namespace errscope
