#include "console/key_decoder.h"

namespace errscope {
namespace {

constexpr unsigned char Esc = 0x1B;
constexpr std::size_t MoreBytesNeeded = static_cast<std::size_t>(-2);
constexpr std::size_t NotACharacter = static_cast<std::size_t>(-1);

bool IsContinuationByte(unsigned char b) { return b >= 0x80 && b <= 0xBF; }

KeyKind ControlKey(unsigned char b) {
  switch (b) {
    case '\r':
    case '\n':
      return KeyKind::Enter;
    case 0x08:
    case 0x7F:
      return KeyKind::Backspace;
    case 0x01:
      return KeyKind::Home;
    case 0x05:
      return KeyKind::End;
    case 0x15:
      return KeyKind::EraseLine;
    case 0x0B:
      return KeyKind::EraseToEnd;
    default:
      return KeyKind::Other;
  }
}

}  // namespace

void KeyDecoder::feedIdle(unsigned char byte) {
  if (byte == Esc) {
    state_ = State::Escape;
    return;
  }
  if (byte < 0x20 || byte == 0x7F) {
    emit(ControlKey(byte));
    return;
  }
  decode(byte);
}

void KeyDecoder::decode(unsigned char byte) {
  char32_t ch = 0;
  const char c = static_cast<char>(byte);
  const std::size_t result = std::mbrtoc32(&ch, &c, 1, &shift_);
  if (result == MoreBytesNeeded) {
    state_ = State::Multibyte;
    return;
  }
  if (result == NotACharacter) {
    const bool begun = state_ == State::Multibyte;
    shift_ = {};
    state_ = State::Invalid;
    // A byte that breaks a character begun before it is judged afresh: a
    // continuation byte joins the undecodable run, any other starts a key.
    if (begun) feed(byte);
    return;
  }
  state_ = State::Idle;
  emit(KeyKind::Character, ch);
}

void KeyDecoder::feed(unsigned char byte) {
  switch (state_) {
    case State::Idle:
      feedIdle(byte);
      return;
    case State::Multibyte:
      decode(byte);
      return;
    case State::Invalid:
      if (IsContinuationByte(byte)) return;
      state_ = State::Idle;
      emit(KeyKind::Undecodable);
      feedIdle(byte);
      return;
    case State::Escape:
      if (byte == '[' || byte == 'O') {
        state_ = State::Sequence;
        return;
      }
      state_ = State::Idle;  // a lone ESC, then whatever came after it
      emit(KeyKind::Other);
      feedIdle(byte);
      return;
    case State::Sequence:
      if (byte >= 0x20 && byte <= 0x3F) return;  // parameter and intermediate bytes
      state_ = State::Idle;
      emit(KeyKind::Other);
      if (byte < 0x20 || byte > 0x7E) feedIdle(byte);  // no final byte: a key of its own
      return;
  }
}

void KeyDecoder::timeOut() {
  switch (state_) {
    case State::Idle:
      return;
    case State::Multibyte:
    case State::Invalid:
      emit(KeyKind::Undecodable);
      break;
    case State::Escape:
    case State::Sequence:
      emit(KeyKind::Other);
      break;
  }
  shift_ = {};
  state_ = State::Idle;
}

void KeyDecoder::feedKey(Key key) {
  timeOut();
  keys_.push_back(key);
}

std::optional<Key> KeyDecoder::take() {
  if (keys_.empty()) return std::nullopt;
  const Key key = keys_.front();
  keys_.pop_front();
  return key;
}

void KeyDecoder::reset() {
  keys_.clear();
  shift_ = {};
  state_ = State::Idle;
}

}  // namespace errscope
