#pragma once
// The console the program prints, asks and reads through: the Screen model,
// the keyboard input rules, the key wait and the clock, over one Terminal.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "screen/screen.h"
#include "console/terminal.h"

namespace errscope {

// Seconds since local midnight, to hundredths, as a single value.
float SystemClock();

class Console {
 public:
  explicit Console(Terminal& terminal, std::function<float()> clock = SystemClock)
      : terminal_(terminal), clock_(std::move(clock)) {}

  Screen& screen() { return screen_; }
  const Screen& screen() const { return screen_; }
  // True when console input or output is redirected (text frames, no key waits
  // that only a person could answer).
  bool redirected() const { return terminal_.redirected(); }

  // Printing, as the Screen does it.
  void clear() { screen_.clear(); }
  void locate(int row, int col) { screen_.locate(row, col); }
  void locateRow(int row) { screen_.locateRow(row); }
  void locateCol(int col) { screen_.locateCol(col); }
  int row() const { return screen_.row(); }
  void colour(int c) { screen_.setColour(c); }
  void print(std::string_view text, End ending = End::None) { screen_.print(text, ending); }
  void printLine(std::string_view text = {}) { screen_.print(text, End::Line); }
  void printNumber(float value, End ending = End::None) { screen_.printNumber(value, ending); }
  void printTemplate(std::string_view pattern, float value, End ending = End::None) {
    screen_.printTemplate(pattern, value, ending);
  }
  void tab(int column) { screen_.tab(column); }
  void zone() { screen_.zone(); }
  void endLine() { screen_.endLine(); }
  // Ends a line that is rewritten in place (a progress line): a line end,
  // except on the last text row, where a line end would scroll the screen;
  // there the cursor goes back to column 1 of the row instead.
  void endLineInPlace();
  // Blanks `count` rows above the cursor's row, from the bottom up, each with
  // a line of `width` blanks, and leaves the cursor at column 1 of the highest.
  void eraseRowsAbove(int count, int width = 79);

  // Keyboard input: the prompt (and "? " when marker is on), the typed line,
  // then the line end; refused answers print "Redo from start" (after
  // "Overflow" where it applies) and ask again.  End of input is the fatal
  // error "Input past end of file".
  std::string inputText(std::string_view prompt, bool marker);
  float inputNumber(std::string_view prompt, bool marker);
  std::int16_t inputWhole(std::string_view prompt, bool marker);
  void keyWait();

  // A step of long work: lets the terminal redraw (throttled).
  void progress() { terminal_.present(screen_, false); }
  // Whether the terminal shows the redraws of long work (see Terminal).
  bool showsProgress() const { return terminal_.showsProgress(); }

  // The fatal-error display: a line end, the message and its location, a line
  // end; then, on a real terminal, "Hit any key to return to system" and one
  // key, typed-ahead keys dropped first.  A message without a location stands
  // on its own rows, cut at blanks.
  void showFatalError(std::string_view message, std::string_view location);

  float clock() const { return clock_(); }

 private:
  std::string readAnswer(std::string_view prompt, bool marker);
  void refuse(bool overflow);

  Screen screen_;
  Terminal& terminal_;
  std::function<float()> clock_;
};

}  // namespace errscope
