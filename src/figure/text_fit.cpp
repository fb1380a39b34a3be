/*
 * Fits text into a pixel width by trying wordings and font sizes in turn, and cuts with an
 * ellipsis only when nothing fits whole. FitText drives this: FontSizes supplies the sizes, Wrap
 * breaks a candidate into lines and reports cut words, and Fits checks the widths. Ellipsize cuts
 * at code point boundaries found with SequenceLength, the decoder ValidUtf8 also uses to replace
 * bad bytes. Nothing is kept between calls.
 */
#include "figure/text_fit.h"

#include <algorithm>
#include <cmath>

namespace errscope {

namespace {

constexpr std::string_view Ellipsis = "\u2026";
constexpr std::string_view Replacement = "\uFFFD";

// The length of the valid UTF-8 sequence at text[at], or 0.
std::size_t SequenceLength(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned lowest = 0;
  if (lead >= 0xC2 && lead <= 0xDF)
    length = 2, lowest = 0x80;
  else if (lead >= 0xE0 && lead <= 0xEF)
    length = 3, lowest = 0x800;
  else if (lead >= 0xF0 && lead <= 0xF4)
    length = 4, lowest = 0x10000;
  else
    return 0;
  // Checked before the continuation bytes are read, so a sequence truncated by the end of the text
  // is refused instead of read past.
  if (at + length > text.size()) return 0;
  // The mask keeps the lead's payload bits: for length 3 it is 0x0F, so 0xE2 gives 2, and 0x80
  // 0xA6 then build 0x2026.
  unsigned code = lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(at + k) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(at + k) & 0x3F);
  }
  // Refuses overlong forms, surrogates and values beyond Unicode: 0xE0 0x80 0x80 decodes to 0,
  // below the 0x800 a three-byte form must reach.
  if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

// The starts of the code points of valid UTF-8 text, and its end.
std::vector<std::size_t> CodePointStarts(std::string_view text) {
  std::vector<std::size_t> starts;
  for (std::size_t at = 0; at < text.size(); at += std::max<std::size_t>(SequenceLength(text, at), 1))
    starts.push_back(at);
  // With the end included, n code points give n + 1 entries, and an empty tail can start at the
  // last one.
  starts.push_back(text.size());
  return starts;
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t start = text.find_first_not_of(' ', at);
    if (start == std::string::npos) break;
    const std::size_t end = std::min(text.find(' ', start), text.size());
    words.push_back(text.substr(start, end - start));
    at = end;
  }
  return words;
}

// Greedy wrapping of each paragraph (a line feed starts one); a word wider
// than the line is ellipsized on its own line, and `cut` says so.
std::vector<std::string> Wrap(const std::string& text, double maxWidth, double size, bool bold,
                              const TextMeasure& measure, bool* cut = nullptr) {
  if (cut) *cut = false;
  std::vector<std::string> lines;
  std::size_t at = 0;
  // An empty paragraph has no words and so adds no line: "a\n\nb" wraps to two lines.
  while (at <= text.size()) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    bool paragraphStart = true;
    for (const std::string& word : Words(text.substr(at, end - at))) {
      // The first word of a paragraph must not join the previous paragraph's line, nor call back()
      // while there are no lines.
      if (!paragraphStart && measure.width(lines.back() + " " + word, size, bold) <= maxWidth) {
        lines.back() += " " + word;
        continue;
      }
      paragraphStart = false;
      const bool fits = measure.width(word, size, bold) <= maxWidth;
      if (!fits && cut) *cut = true;
      lines.push_back(fits ? word : Ellipsize(word, maxWidth, size, bold, measure));
    }
    at = end + 1;
  }
  if (lines.empty()) lines.emplace_back();
  return lines;
}

bool Fits(const std::vector<std::string>& lines, double maxWidth, double size, bool bold, const TextMeasure& measure) {
  return std::all_of(lines.begin(), lines.end(),
                     [&](const std::string& line) { return measure.width(line, size, bold) <= maxWidth; });
}

}  // namespace

std::vector<double> FontSizes(double nominal, double floor) {
  std::vector<double> sizes;
  for (double size = nominal; size > floor; size *= 0.94) sizes.push_back(size);
  // A nominal size below the floor is used as it is, so text is never enlarged. Nominal 12 with
  // floor 10 gives 12, 11.28, 10.6032 and 10.
  sizes.push_back(std::min(nominal, floor));
  return sizes;
}

std::string ValidUtf8(std::string_view text) {
  std::string valid;
  valid.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = SequenceLength(text, at);
    if (length == 0) {
      valid += Replacement;
      // Skips one byte only, so a valid character right after a broken lead byte survives.
      ++at;
    } else {
      valid += text.substr(at, length);
      at += length;
    }
  }
  return valid;
}

std::string Ellipsize(const std::string& text, double maxWidth, double size, bool bold, const TextMeasure& measure) {
  if (measure.width(text, size, bold) <= maxWidth) return text;
  const std::vector<std::size_t> starts = CodePointStarts(text);
  const std::size_t points = starts.size() - 1;
  if (points == 0) return text;
  // Keep the most code points, split between the head and the tail, that fit.
  const auto cut = [&](std::size_t kept) {
    const std::size_t head = (kept + 1) / 2, tail = kept / 2;
    return text.substr(0, starts[head]) + std::string(Ellipsis) + text.substr(starts[points - tail]);
  };
  // The whole text is already known not to fit, hence points - 1. The search relies on width
  // growing with the code points kept; cut(0) is returned unmeasured, even if it is too wide.
  std::size_t lo = 0, hi = points - 1;  // cut(lo) is the shortest, the ellipsis alone
  while (lo < hi) {
    // Rounds up so that lo = mid always advances: with lo 3 and hi 4, rounding down would repeat 3
    // forever.
    const std::size_t mid = (lo + hi + 1) / 2;
    if (measure.width(cut(mid), size, bold) <= maxWidth)
      lo = mid;
    else
      hi = mid - 1;
  }
  return cut(lo);
}

FittedText FitText(const std::vector<std::string>& candidates, double maxWidth, int maxLines, double nominal,
                   double floor, bool bold, const TextMeasure& measure) {
  for (std::size_t k = 0; k < candidates.size(); ++k) {
    const bool last = k + 1 == candidates.size();
    // Earlier candidates give way to the next wording before shrinking far: with nominal 12 and
    // floor 8 they stop at 10.2, and only the last goes down to 8.
    for (double size : FontSizes(nominal, last ? floor : std::max(floor, 0.85 * nominal))) {
      bool cut = false;
      std::vector<std::string> lines = Wrap(candidates[k], maxWidth, size, bold, measure, &cut);
      if (!cut && static_cast<int>(lines.size()) <= maxLines && Fits(lines, maxWidth, size, bold, measure))
        return {size, std::move(lines)};
    }
  }
  const double size = std::min(nominal, floor);
  std::vector<std::string> lines = Wrap(candidates.back(), maxWidth, size, bold, measure);
  if (static_cast<int>(lines.size()) > maxLines) {
    std::string rest;
    // Rejoins the last allowed line with all the overflow, so the ellipsis falls in the middle and
    // the text's end stays visible. Needs maxLines of at least 1.
    for (std::size_t k = static_cast<std::size_t>(maxLines) - 1; k < lines.size(); ++k)
      rest += (rest.empty() ? "" : " ") + lines[k];
    lines.resize(static_cast<std::size_t>(maxLines));
    lines.back() = Ellipsize(rest, maxWidth, size, bold, measure);
  }
  return {size, std::move(lines)};
}

}  // namespace errscope
