#pragma once
// A terminal backend mirrors the Screen and supplies keyboard input.  Chosen
// once in main: the real terminal, the stream backend (redirected input or
// output), or a scripted one in tests.
#include <optional>
#include <string>

#include "screen/screen.h"

namespace errscope {

class Terminal {
 public:
  virtual ~Terminal() = default;

  // Reads one typed line, echoing it into the screen at its cursor as it is
  // typed (the line end is not echoed).  nullopt when input has ended.
  virtual std::optional<std::string> readLine(Screen& screen) = 0;
  // Waits for one key and discards it; false when input has ended.
  virtual bool waitKey(const Screen& screen) = 0;
  // Mirrors the screen.  Without force a backend may skip the redraw (at most
  // about 60 per second); a forced one always completes.
  virtual void present(const Screen& screen, bool force) = 0;
  // Whether an unforced present can show anything: false for a backend that
  // writes only at input waits and at the end, where long work need not draw
  // the progress lines nobody sees (console/progress_lines.h).
  virtual bool showsProgress() const { return true; }
  // Drops key presses typed ahead (before the fatal-error key wait).
  virtual void discardPendingInput() {}
  // True when console input or output is redirected.
  virtual bool redirected() const = 0;
  // Called once as the program ends, normally or through a fatal error.
  virtual void finish(const Screen& screen) = 0;
  // The errno of the first write to the output that failed, or 0.
  virtual int outputError() const { return 0; }
};

}  // namespace errscope
