#include "results/shown_text.h"

#include <optional>

#include "screen/cp437.h"

namespace errscope {

namespace {

// Strict UTF-8 (RFC 3629): no overlong forms, no surrogates, nothing beyond
// U+10FFFF.  Written here because the standard library has no UTF-8 decoder
// left (std::codecvt is deprecated) and the JSON library's only answer to a
// bad byte is an exception.
std::optional<std::u32string> DecodeUtf8(std::string_view bytes) {
  std::u32string decoded;
  decoded.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    std::size_t extra = 0;
    char32_t cp = lead, smallest = 0;
    if (lead >= 0xC2 && lead <= 0xDF) extra = 1, cp = lead & 0x1Fu, smallest = 0x80;
    else if (lead >= 0xE0 && lead <= 0xEF) extra = 2, cp = lead & 0x0Fu, smallest = 0x800;
    else if (lead >= 0xF0 && lead <= 0xF4) extra = 3, cp = lead & 0x07u, smallest = 0x10000;
    else if (lead >= 0x80) return std::nullopt;
    if (bytes.size() - i <= extra) return std::nullopt;
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      if ((next & 0xC0u) != 0x80u) return std::nullopt;
      cp = (cp << 6) | (next & 0x3Fu);
    }
    if (cp < smallest || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    decoded.push_back(cp);
    i += extra + 1;
  }
  return decoded;
}

bool IsControl(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp < 0xA0); }

}  // namespace

std::string TerminalText(std::string_view bytes) { return cp437::GlyphsOf(bytes); }

std::string DocumentText(std::string_view bytes) {
  const std::optional<std::u32string> decoded = DecodeUtf8(bytes);
  if (!decoded) return cp437::GlyphsOf(bytes);
  std::string text;
  text.reserve(bytes.size());
  for (const char32_t cp : *decoded)
    cp437::AppendUtf8(text, IsControl(cp) ? cp437::Glyph(static_cast<unsigned char>(cp)) : cp);
  return text;
}

AnalysisResult WithDocumentTexts(AnalysisResult result) {
  result.file = DocumentText(result.file);
  result.standard.name = DocumentText(result.standard.name);
  result.tested.name = DocumentText(result.tested.name);
  if (result.group) {
    result.group->name = DocumentText(result.group->name);
    result.group->by.name = DocumentText(result.group->by.name);
  }
  result.failure = DocumentText(result.failure);
  return result;
}

}  // namespace errscope
