#pragma once
// The terminal backend for a real terminal (stdin and stdout both ttys), drawn
// with ncursesw.  The 80×25 cells are drawn at the top-left, each byte as its
// code page 437 glyph, colour 15 (any bright colour) in bold; keys are read
// with cursor and function keys decoded as one key.  The terminal is restored
// by finish(), by the destructor, and on SIGINT, SIGTERM, SIGHUP, SIGQUIT and
// SIGABRT (the signal is then raised again with its default action, so the
// exit status tells it).  A redraw puts only the cells that changed since the
// last one into the curses window, and curses sends only those: a typed
// character costs one cell.  Keys typed ahead (a paste) are taken without a
// redraw each: the screen is drawn at most about 60 times a second while they
// come, and completely before the program waits for the next key.
//
// Keys are read byte by byte and decoded by KeyDecoder (the locale's
// multibyte characters, escape sequences curses does not know as one key);
// line input is edited by LineEditor, which rings the bell for a character
// without a glyph in bytes 32–255 and for undecodable input.  Any key ends a
// key wait.  A read that fails is retried: only a terminal that is gone
// (hung up) ends the input.  While the window is smaller than 80×25 a message
// asks for a larger one; keys typed meanwhile are kept in order and take
// effect once it is large enough again.  Ctrl-Z
// (SIGTSTP) is left to curses, which restores the terminal while the program
// is stopped and redraws when it continues.  A terminal type curses does not
// know, or one that cannot move the cursor to any cell (dumb), is refused.
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "console/key.h"
#include "console/key_decoder.h"
#include "console/screen_changes.h"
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
  // How long the rest of a multibyte character or escape sequence may take.
  static constexpr int NextByteWaitMs = 50;

  // The next key; nullopt when the terminal is gone.
  std::optional<Key> nextKey(const Screen& screen);
  // The next code from curses, at once when keys are typed ahead (the screen
  // is then drawn at most about 60 times a second); otherwise the screen is
  // drawn completely and the read waits up to waitMs.  ERR when none came.
  int readCode(const Screen& screen, int waitMs);
  void redrawAfterResize(const Screen& screen);
  void draw(const Screen& screen);
  void drawSizeMessage(int rows, int cols);
  void restore();

  // The character drawn for each screen byte: its glyph, or '?' where the
  // terminal's character set lacks it.
  std::array<wchar_t, 256> shown_{};
  KeyDecoder decoder_;
  // The cells last put into the curses window.
  ScreenChanges drawn_;
  bool active_ = false;
  bool sizeMessageShown_ = false;
  // Bytes known to be waiting in the terminal's input, read without a wait.
  int typedAhead_ = 0;
  std::uint64_t drawnRevision_ = 0;
  std::chrono::steady_clock::time_point lastDraw_{};
};

}  // namespace errscope
