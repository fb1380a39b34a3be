// The keyboard-answer parsers on one arbitrary typed line: text, numeric and
// whole-number answers, their refusals, and how the three agree.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "format/answer_parser.h"
#include "format/text_to_number.h"
#include "fuzz_check.h"

namespace {

using errscope::Refusal;
using errscope::fuzz::exact;
using errscope::fuzz::quoted;

bool isBlankOrTab(char c) { return c == ' ' || c == '\t'; }

bool onlyBlanksOrTabs(std::string_view text) {
  for (const char c : text)
    if (!isBlankOrTab(c)) return false;
  return true;
}

std::string refusalName(Refusal refusal) {
  switch (refusal) {
    case Refusal::None: return "accepted";
    case Refusal::Redo: return "Redo from start";
    case Refusal::Overflow: return "Overflow";
  }
  return "?";
}

void checkText(std::string_view line) {
  const errscope::TextAnswer answer = errscope::ParseTextAnswer(line);
  const auto detail = [&] { return "line " + quoted(line) + ": " + refusalName(answer.refusal) + " " + quoted(answer.text); };
  FUZZ_CHECK(answer.refusal != Refusal::Overflow, detail());

  std::size_t start = 0;
  while (start < line.size() && isBlankOrTab(line[start])) ++start;
  const std::string_view rest = line.substr(start);

  if (!rest.empty() && rest.front() == '"') {
    const std::string_view inside = rest.substr(1);
    const std::size_t close = inside.find('"');
    const bool tailIsBlank = close == std::string_view::npos || onlyBlanksOrTabs(inside.substr(close + 1));
    FUZZ_CHECK((answer.refusal == Refusal::None) == tailIsBlank, detail());
    if (answer.refusal == Refusal::None) {
      FUZZ_CHECK(answer.text == inside.substr(0, close), detail());
      FUZZ_CHECK(answer.text.find('"') == std::string::npos, detail());
    }
    return;
  }
  const bool hasComma = rest.find(',') != std::string_view::npos;
  FUZZ_CHECK((answer.refusal == Refusal::Redo) == hasComma, detail());
  if (answer.refusal != Refusal::None) return;
  FUZZ_CHECK(answer.text.find(',') == std::string::npos, detail());
  FUZZ_CHECK(answer.text.empty() || answer.text.back() != ' ', detail());
  // Exactly the trailing blanks are gone: the text plus blanks is the rest.
  FUZZ_CHECK(rest.substr(0, answer.text.size()) == answer.text, detail());
  FUZZ_CHECK(rest.substr(answer.text.size()).find_first_not_of(' ') == std::string_view::npos, detail());
}

errscope::NumberAnswer checkNumeric(std::string_view line) {
  const errscope::NumberAnswer answer = errscope::ParseNumericAnswer(line);
  const errscope::Conversion number = errscope::ConvertNumber(line, errscope::Precision::Single);
  const auto detail = [&] { return "line " + quoted(line) + ": " + refusalName(answer.refusal) + " " + exact(answer.value); };

  // An Overflow wins over text left over; otherwise only blanks and tabs may
  // follow the number.
  const Refusal expected = number.overflow                                 ? Refusal::Overflow
                           : !onlyBlanksOrTabs(line.substr(number.end))  ? Refusal::Redo
                                                                           : Refusal::None;
  FUZZ_CHECK(answer.refusal == expected, detail() + ", expected " + refusalName(expected));
  if (answer.refusal == Refusal::None) {
    FUZZ_CHECK(std::isfinite(answer.value), detail());
    FUZZ_CHECK(static_cast<double>(answer.value) == number.value, detail());
    if (onlyBlanksOrTabs(line)) FUZZ_CHECK(answer.value == 0, detail());
  }
  return answer;
}

// Round half to even, from floor and the remainder (both exact for a float).
double RoundHalfEven(double value) {
  const double below = std::floor(value);
  const double remainder = value - below;
  if (remainder > 0.5) return below + 1;
  if (remainder < 0.5) return below;
  return std::fmod(below, 2.0) == 0 ? below : below + 1;
}

void checkWhole(std::string_view line, const errscope::NumberAnswer& numeric) {
  const errscope::WholeAnswer answer = errscope::ParseWholeAnswer(line);
  const auto detail = [&] {
    return "line " + quoted(line) + ": " + refusalName(answer.refusal) + " " + std::to_string(answer.value) +
           ", numeric answer " + refusalName(numeric.refusal) + " " + exact(numeric.value);
  };
  if (numeric.refusal != Refusal::None) {
    FUZZ_CHECK(answer.refusal == numeric.refusal, detail());
    return;
  }
  const double whole = RoundHalfEven(static_cast<double>(numeric.value));
  const bool fits = whole >= -32768 && whole <= 32767;
  FUZZ_CHECK(answer.refusal == (fits ? Refusal::None : Refusal::Overflow), detail());
  if (fits) FUZZ_CHECK(static_cast<double>(answer.value) == whole, detail());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  checkText(line);
  checkWhole(line, checkNumeric(line));
  return 0;
}
