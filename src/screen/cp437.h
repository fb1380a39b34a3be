#pragma once
// Code page 437: the glyph each of the 256 screen bytes shows, as a Unicode
// code point, and the UTF-8 encoding the backends write.  Bytes 1–31 and 127
// are shown as their classic glyphs (☺ … ▼, ⌂), never as control bytes.
#include <string>
#include <string_view>

namespace errscope::cp437 {

// The code point of the glyph of byte b; byte 0 shows as a blank.
char32_t Glyph(unsigned char b);

// The byte whose glyph is code point cp, or -1 when no byte 32–255 shows it
// (used to turn a typed character back into a screen byte).
int ByteFor(char32_t cp);

// Appends the UTF-8 encoding of code point cp (at most U+10FFFF) to out.
void AppendUtf8(std::string& out, char32_t cp);

// The bytes as the screen shows them: each byte's glyph, in UTF-8.  The result
// holds no control character, whatever the bytes were.
std::string GlyphsOf(std::string_view bytes);

}  // namespace errscope::cp437
