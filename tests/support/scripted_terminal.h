#pragma once
// The stream terminal over a script of typed answers, keeping what the tests
// look at: the whole screen at every input wait, one chosen row at every
// redraw during long work (a progress line), and on request every distinct
// screen drawn during long work.  Answers are read exactly as the program
// reads redirected input: line by line, a key wait taking one key press.
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "screen/screen.h"
#include "console/stream_terminal.h"

namespace errscope::testing {

namespace detail {
// Constructed before the StreamTerminal base that reads and writes them.
struct ScriptStreams {
  explicit ScriptStreams(std::string answers) : in(std::move(answers)) {}
  std::istringstream in;
  std::ostringstream out;
};
}  // namespace detail

class ScriptedTerminal : private detail::ScriptStreams, public StreamTerminal {
 public:
  // `answers`: the typed lines, each ended by "\n" (an empty line is also one
  // key press at a key wait).
  explicit ScriptedTerminal(std::string answers = {})
      : ScriptStreams(std::move(answers)), StreamTerminal(in, out) {}

  std::optional<std::string> readLine(Screen& screen) override {
    if (beforeAnswer) beforeAnswer(screen);
    return StreamTerminal::readLine(screen);
  }

  // Shows the redraws of long work, so that the progress lines are drawn as
  // on a real terminal (the plain stream terminal only keeps them).
  bool showsProgress() const override { return true; }

  void present(const Screen& screen, bool force) override {
    StreamTerminal::present(screen, force);
    if (force) {
      waits.push_back(screen.text());
      return;
    }
    if (progressRow > 0) progressRows.push_back(screen.rowText(progressRow));
    if (keepProgressScreens) {
      std::string text = screen.text();
      if (progressScreens.empty() || progressScreens.back() != text) progressScreens.push_back(std::move(text));
    }
  }

  // The text frames written so far (one per input wait, and one at the end).
  std::string frames() const { return out.str(); }

  // The row kept in progressRows; 0 keeps none.  Row 6 holds the
  // "Completed:" line of the long loops.
  int progressRow = 6;
  // Whether progressScreens is kept.
  bool keepProgressScreens = false;
  // Shown the screen before each typed answer is read.
  std::function<void(const Screen&)> beforeAnswer;

  std::vector<std::string> waits;            // the 25 rows at each input wait
  std::vector<std::string> progressRows;     // row progressRow at each redraw during long work
  std::vector<std::string> progressScreens;  // each distinct screen drawn during long work
};

}  // namespace errscope::testing
