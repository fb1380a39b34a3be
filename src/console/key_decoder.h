#pragma once
// Turns the bytes a terminal sends into key presses, the part the terminal
// library leaves undone:
// - characters in the multibyte encoding of the current locale (LC_CTYPE);
//   a byte that starts no character, with the continuation bytes
//   (0x80–0xBF) right behind it, is one Undecodable key;
// - an escape sequence the library did not recognise (its terminal type does
//   not match the emulator) is one Other key: a CSI "ESC [" or an SS3
//   "ESC O", parameter and intermediate bytes 0x20–0x3F, up to the final byte
//   0x40–0x7E; a lone ESC is one Other key too;
// - control characters: CR and LF are Enter, BS and DEL Backspace, Ctrl-A
//   Home, Ctrl-E End, Ctrl-U EraseLine, Ctrl-K EraseToEnd, the rest Other.
// Pure: the caller reads the terminal, feeds each byte and, while a key is
// only partly received (midKey), waits a short time for its next byte and
// calls timeOut() when none comes.
#include <cstddef>
#include <cuchar>
#include <deque>
#include <optional>

#include "console/key.h"

namespace errscope {

class KeyDecoder {
 public:
  void feed(unsigned char byte);
  // A key the terminal library decoded itself; a key in progress ends first.
  void feedKey(Key key);
  // No byte came within the wait: the key in progress ends as received.
  void timeOut();
  // True while bytes of a key are still awaited.
  bool midKey() const { return state_ != State::Idle; }
  // The next complete key, in the order typed.
  std::optional<Key> take();
  // Drops keys received and any key in progress.
  void reset();

 private:
  enum class State { Idle, Multibyte, Invalid, Escape, Sequence };

  void feedIdle(unsigned char byte);
  // Feeds a byte to the locale's multibyte conversion.
  void decode(unsigned char byte);
  void emit(KeyKind kind, char32_t ch = 0) { keys_.push_back({kind, ch}); }

  State state_ = State::Idle;
  std::mbstate_t shift_{};
  std::deque<Key> keys_;
};

}  // namespace errscope
