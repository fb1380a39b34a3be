#pragma once
// The terminal backend for redirected input or output, and for whole-program
// tests over string streams.  Answers are read line by line; a key wait takes
// one key press (one byte, or one CR LF pair); every input wait, and the end,
// writes the visible screen to the output as a text frame.
#include <functional>
#include <istream>
#include <optional>
#include <ostream>
#include <string>

#include "console/terminal.h"

namespace errscope {

// The 25 rows of the screen as UTF-8 text: every byte shown as its code page
// 437 glyph (byte 0 as a blank), trailing blanks trimmed on each row, trailing
// empty rows dropped, then a line holding a single form feed.
std::string RenderFrame(const Screen& screen);

class StreamTerminal : public Terminal {
 public:
  StreamTerminal(std::istream& in, std::ostream& out) : in_(in), out_(out) {}

  // Reads up to LF, CR LF or CR (an unterminated last line counts); the answer
  // is echoed into the screen.  nullopt at end of input.
  std::optional<std::string> readLine(Screen& screen) override;
  // Takes one byte; a CR followed by LF is one key press, so an empty line of
  // an answer file is one key in either line-end form.  false at end of input.
  bool waitKey(const Screen& screen) override;
  // A forced present (an input wait) writes a frame; others write nothing.
  void present(const Screen& screen, bool force) override;
  bool showsProgress() const override { return false; }
  bool redirected() const override { return true; }
  // Writes the final frame.
  void finish(const Screen& screen) override;
  // A frame that could not be written (a full disk, a closed descriptor) is
  // remembered by its errno; later frames are still attempted.
  int outputError() const override { return outputError_; }

  // Called with the screen at every input wait, before its frame is written.
  std::function<void(const Screen&)> onWait;

 private:
  void writeFrame(const Screen& screen);

  std::istream& in_;
  std::ostream& out_;
  int outputError_ = 0;
};

}  // namespace errscope
