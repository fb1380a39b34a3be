/*
 * Turns one typed line into text, a single-precision number or a 16-bit whole number, or into a
 * refusal with an empty or zero value. ParseWholeAnswer builds on ParseNumericAnswer, which leaves
 * the conversion to ConvertNumber and then judges overflow and whatever follows the number.
 */
#include "format/answer_parser.h"

#include <cmath>

#include "format/text_to_number.h"

namespace errscope {
namespace {

bool IsBlankOrTab(char c) { return c == ' ' || c == '\t'; }

bool OnlyBlanksOrTabs(std::string_view text) {
  for (const char c : text)
    if (!IsBlankOrTab(c)) return false;
  return true;
}

std::string_view SkipLeadingBlanks(std::string_view line) {
  std::size_t start = 0;
  while (start < line.size() && IsBlankOrTab(line[start])) ++start;
  return line.substr(start);
}

}  // namespace

TextAnswer ParseTextAnswer(std::string_view line) {
  const std::string_view answer = SkipLeadingBlanks(line);
  if (!answer.empty() && answer.front() == '"') {
    const std::string_view quoted = answer.substr(1);
    const std::size_t close = quoted.find('"');
    // An unclosed quote takes the rest of the line, trailing blanks included.
    if (close == std::string_view::npos) return {Refusal::None, std::string(quoted)};
    if (!OnlyBlanksOrTabs(quoted.substr(close + 1))) return {Refusal::Redo, {}};
    return {Refusal::None, std::string(quoted.substr(0, close))};
  }
  // A comma is accepted only inside quotes.
  if (answer.find(',') != std::string_view::npos) return {Refusal::Redo, {}};
  // Only blanks are trimmed at the end; trailing tabs belong to the text.
  const std::size_t last = answer.find_last_not_of(' ');
  return {Refusal::None, std::string(answer.substr(0, last == std::string_view::npos ? 0 : last + 1))};
}

NumberAnswer ParseNumericAnswer(std::string_view line) {
  const Conversion number = ConvertNumber(line, Precision::Single);
  // Tested first, so an overflowing number followed by stray text reports Overflow, not Redo.
  if (number.overflow) return {Refusal::Overflow, 0};
  if (!OnlyBlanksOrTabs(line.substr(number.end))) return {Refusal::Redo, 0};
  return {Refusal::None, static_cast<float>(number.value)};
}

WholeAnswer ParseWholeAnswer(std::string_view line) {
  const NumberAnswer number = ParseNumericAnswer(line);
  if (number.refusal != Refusal::None) return {number.refusal, 0};
  // nearbyint rounds halves to the even neighbour in the default rounding mode.
  const float whole = std::nearbyint(number.value);
  // The range is tested after rounding and before the cast, which is undefined for values outside
  // it: 32767.5 rounds to 32768 and is refused, while -32768.5 rounds to -32768 and passes.
  if (whole < -32768.0f || whole > 32767.0f) return {Refusal::Overflow, 0};
  return {Refusal::None, static_cast<std::int16_t>(whole)};
}

}  // namespace errscope
