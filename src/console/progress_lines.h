#pragma once
// The progress lines of long work, drawn where someone can see them.  On a
// terminal that shows the redraws of long work each line is drawn as the work
// goes.  The stream terminal shows none of them (it writes a frame only at an
// input wait and at the end), so there each line's step is only kept, and
// drawn once a frame can show it: the last step when the work ends, and every
// step in order when the work fails part way, since its error is then shown
// on the screen those lines left.
//
// A caller's lines must leave the same cells whether all of them or only the
// last one is drawn: each covers every cell of the one before and leaves the
// cursor where it did, or the caller blanks them once the work ends.  Then
// every frame is the same cell for cell on either path.
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include "console/console.h"

namespace errscope {

template <typename Step>
class ProgressLines {
 public:
  // `draw` draws one line (and lets the terminal redraw); `steps` is how
  // many lines the work draws at most, kept without reallocating.
  ProgressLines(const Console& console, std::function<void(const Step&)> draw, std::size_t steps)
      : shown_(console.showsProgress()), draw_(std::move(draw)) {
    if (!shown_) kept_.reserve(steps);
  }

  // One line, from within the work.
  void operator()(const Step& step) {
    if (shown_)
      draw_(step);
    else
      kept_.push_back(step);
  }

  // Runs work(), which draws its lines through *this.
  template <typename Work>
  void run(const Work& work) {
    try {
      work();
    } catch (...) {
      for (const Step& step : kept_) draw_(step);
      throw;
    }
    if (!kept_.empty()) draw_(kept_.back());
  }

 private:
  bool shown_;
  std::function<void(const Step&)> draw_;
  std::vector<Step> kept_;
};

}  // namespace errscope
