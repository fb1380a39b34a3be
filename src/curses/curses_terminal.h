#pragma once
// The terminal backend for a real terminal (stdin and stdout both ttys), drawn
// with ncursesw.  The 80×25 cells are drawn at the top-left, each byte as its
// code page 437 glyph, colour 15 (any bright colour) in bold; keys are read
// with cursor and function keys decoded as one key.  The terminal is restored
// by finish(), by the destructor, and on SIGINT, SIGTERM, SIGHUP, SIGQUIT and
// SIGABRT (the signal is then raised again with its default action, so the
// exit status tells it).  Redraws go through curses, which sends only the
// cells that changed.
//
// Line input: printable characters that have a glyph in bytes 32–255 are
// echoed; Backspace removes the last typed character; Enter ends the line;
// control characters (Tab, Esc, Ctrl-letters) and function or cursor keys are
// ignored.  While the window is smaller than 80×25 a message asks for a larger
// one and keys are ignored until it is resized.
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "console/terminal.h"

namespace errscope {

class CursesTerminal : public Terminal {
 public:
  // Takes over the terminal; std::runtime_error when it cannot (unknown TERM)
  // or when another CursesTerminal is active.
  CursesTerminal();
  ~CursesTerminal() override;
  CursesTerminal(const CursesTerminal&) = delete;
  CursesTerminal& operator=(const CursesTerminal&) = delete;

  std::optional<std::string> readLine(Screen& screen) override;
  bool waitKey(const Screen& screen) override;
  // Unforced: at most about 60 redraws a second, none while nothing changed.
  void present(const Screen& screen, bool force) override;
  void discardPendingInput() override;
  bool redirected() const override { return false; }
  // Restores the terminal (leaves the full-screen mode); later calls do nothing.
  void finish(const Screen& screen) override;

 private:
  enum class KeyKind { Character, Special, End };
  struct Key {
    KeyKind kind;
    std::uint32_t code;
  };

  Key nextKey(const Screen& screen);
  void draw(const Screen& screen);
  void drawSizeMessage(int rows, int cols);
  void restore();

  // The character drawn for each screen byte: its glyph, or '?' where the
  // terminal's character set lacks it.
  std::array<wchar_t, 256> shown_{};
  bool active_ = false;
  bool sizeMessageShown_ = false;
  std::uint64_t drawnRevision_ = 0;
  std::chrono::steady_clock::time_point lastDraw_{};
};

}  // namespace errscope
