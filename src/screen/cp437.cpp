/*
 * Translates between screen bytes and Unicode in both directions, with tables for bytes 0–31 and
 * 128–255 and plain ASCII in between. On the way out, GlyphsOf passes each byte through Glyph and
 * the code point on to AppendUtf8. ByteFor goes back, searching the upper table alone.
 */
#include "screen/cp437.h"

#include <array>

namespace errscope::cp437 {
namespace {

// Glyphs of bytes 0–31 (0 shown as a blank).
constexpr std::array<char32_t, 32> Low = {
    U' ', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',
    U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼'};

// Glyphs of bytes 128–255.
constexpr std::array<char32_t, 128> High = {
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç', U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å',
    U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù', U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',
    U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º', U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»',
    U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
    U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',
    U'α', U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ', U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩',
    U'≡', U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈', U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U'\u00A0'};

}  // namespace

char32_t Glyph(unsigned char b) {
  if (b < 32) return Low[b];
  // Must come before the ASCII case below, which would return the control character U+007F.
  if (b == 127) return U'⌂';
  if (b < 128) return b;
  return High[b - 128];
}

int ByteFor(char32_t cp) {
  if (cp >= 32 && cp < 127) return static_cast<int>(cp);
  if (cp == U'⌂') return 127;
  // é is High[2], so it gives 130; ♥, found only in Low, gives -1.
  for (int b = 128; b < 256; ++b)
    if (High[b - 128] == cp) return b;
  return -1;
}

void AppendUtf8(std::string& out, char32_t cp) {
  const auto byte = [&out](char32_t v) { out.push_back(static_cast<char>(v)); };
  if (cp < 0x80) {
    byte(cp);
  } else if (cp < 0x800) {
    // Lead byte first, then six bits per continuation byte: é (U+00E9) splits into 3 and 0x29,
    // giving C3 A9.
    byte(0xC0 | (cp >> 6));
    byte(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    byte(0xE0 | (cp >> 12));
    byte(0x80 | ((cp >> 6) & 0x3F));
    byte(0x80 | (cp & 0x3F));
  } else {
    byte(0xF0 | (cp >> 18));
    byte(0x80 | ((cp >> 12) & 0x3F));
    byte(0x80 | ((cp >> 6) & 0x3F));
    byte(0x80 | (cp & 0x3F));
  }
}

std::string GlyphsOf(std::string_view bytes) {
  std::string out;
  // A lower bound: a glyph takes at least one byte, but box-drawing ones take three, so the string
  // may still grow.
  out.reserve(bytes.size());
  for (const char b : bytes) AppendUtf8(out, Glyph(static_cast<unsigned char>(b)));
  return out;
}

}  // namespace errscope::cp437
