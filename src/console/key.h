#pragma once
// One key press of the real terminal, as the line editor and the key wait see
// it: a typed character, one of the editing keys, or a key with no meaning in
// a line.
namespace errscope {

enum class KeyKind {
  Character,    // a typed character; its code point is Key::ch
  Enter,
  Backspace,
  Delete,
  Left,
  Right,
  Home,         // also Ctrl-A
  End,          // also Ctrl-E
  EraseLine,    // Ctrl-U
  EraseToEnd,   // Ctrl-K
  Undecodable,  // bytes that are no character in the locale's encoding
  Other,        // function keys, escape sequences, other control characters
};

struct Key {
  KeyKind kind = KeyKind::Other;
  char32_t ch = 0;
  bool operator==(const Key&) const = default;
};

}  // namespace errscope
