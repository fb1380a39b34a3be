// Text-to-number conversion on arbitrary bytes, in single and double
// precision, against a reference reading of the same grammar whose value comes
// from the C library's correctly rounded strtof / strtod.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "format/text_to_number.h"
#include "fuzz_check.h"

namespace {

using errscope::Conversion;
using errscope::Precision;
using errscope::fuzz::exact;
using errscope::fuzz::quoted;

bool isIgnored(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// What the conversion should find: whether there are mantissa digits, where
// the number ends, and the number as a C literal ("-12.5E+3", exponent "0"
// when its digits are missing).
struct Expected {
  bool hasDigits = false;
  std::size_t end = 0;
  std::string literal;
};

Expected readReference(std::string_view text) {
  // The text without the ignored characters, upper-cased, each character with
  // its place in the original.
  std::string kept;
  std::vector<std::size_t> place;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (isIgnored(text[i])) continue;
    const char c = text[i];
    kept += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    place.push_back(i);
  }
  Expected expected;
  std::size_t i = 0;
  const auto at = [&](char c) { return i < kept.size() && kept[i] == c; };
  const auto atDigit = [&] { return i < kept.size() && isDigit(kept[i]); };

  if (at('+') || at('-')) expected.literal += kept[i++];
  bool point = false;
  for (;;) {
    if (atDigit()) {
      expected.hasDigits = true;
      expected.literal += kept[i++];
    } else if (at('.') && !point) {
      point = true;
      expected.literal += kept[i++];
    } else {
      break;
    }
  }
  if (!expected.hasDigits) return {};
  expected.literal += 'E';
  if (at('E') || at('D')) {
    ++i;
    if (at('+') || at('-')) expected.literal += kept[i++];
    bool exponentDigits = false;
    while (atDigit()) {
      exponentDigits = true;
      expected.literal += kept[i++];
    }
    if (!exponentDigits) expected.literal += '0';
  } else {
    expected.literal += '0';
  }
  expected.end = i < kept.size() ? place[i] : text.size();
  return expected;
}

std::string describe(std::string_view text, Precision precision, const Conversion& got) {
  return "text " + quoted(text) + (precision == Precision::Single ? " (single)" : " (double)") +
         ": value " + exact(got.value) + " end " + std::to_string(got.end) + " hasDigits " +
         std::to_string(got.hasDigits) + " overflow " + std::to_string(got.overflow);
}

void check(std::string_view text, Precision precision, const Expected& expected) {
  const Conversion got = errscope::ConvertNumber(text, precision);
  const auto detail = [&] { return describe(text, precision, got); };
  FUZZ_CHECK(got.end <= text.size(), detail());
  FUZZ_CHECK(got.hasDigits == expected.hasDigits, detail());
  FUZZ_CHECK(got.end == expected.end, detail() + ", expected end " + std::to_string(expected.end));
  if (!got.hasDigits) {
    FUZZ_CHECK(got.value == 0 && !got.overflow, detail());
    return;
  }
  double nearest = 0;
  if (precision == Precision::Single) {
    nearest = static_cast<double>(std::strtof(expected.literal.c_str(), nullptr));
  } else {
    nearest = std::strtod(expected.literal.c_str(), nullptr);
  }
  const bool beyondRange = std::isinf(nearest);
  FUZZ_CHECK(got.overflow == beyondRange, detail() + ", literal " + expected.literal);
  if (got.overflow) return;
  FUZZ_CHECK(std::isfinite(got.value), detail());
  if (precision == Precision::Single)
    FUZZ_CHECK(static_cast<double>(static_cast<float>(got.value)) == got.value, detail());
  FUZZ_CHECK(got.value == nearest, detail() + ", literal " + expected.literal + " nearest " + exact(nearest));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const Expected expected = readReference(text);
  check(text, Precision::Single, expected);
  check(text, Precision::Double, expected);
  return 0;
}
