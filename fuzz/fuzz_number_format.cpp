// The number format and the templates on arbitrary single-precision values:
// the first 4 bytes are the value's bits, the rest (at most 12 bytes) pick a
// template of '#' positions with at most one '.'.  Besides the invariants, the
// texts must equal those of the printf-based reference implementation.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <regex>
#include <string>
#include <string_view>

#include "format/number_format.h"
#include "format/text_to_number.h"
#include "fuzz_check.h"
#include "reference/printf_number_format.h"

namespace {

using errscope::fuzz::exact;
using errscope::fuzz::quoted;
using Ext = long double;

std::string describe(float value) {
  char text[64];
  std::snprintf(text, sizeof text, "value %.9g (bits %08X)", static_cast<double>(value),
                static_cast<unsigned>(std::bit_cast<std::uint32_t>(value)));
  return text;
}

// The 7-digit decimal as a C literal, e.g. "-1234567E-9".
std::string literalOf(const errscope::Decimal7& d) {
  return (d.negative ? "-" : "") + d.digits + "E" + std::to_string(d.exponent);
}

// Whether the exact decimal expansion of a nonzero value lies exactly halfway
// between two 7-digit neighbours (8th digit 5, nothing after it).
bool isSevenDigitTie(float value) {
  char text[200];
  std::snprintf(text, sizeof text, "%.150e", static_cast<double>(std::fabs(value)));
  std::string digits(1, text[0]);
  for (const char* p = text + 2; *p != 'e'; ++p) digits += *p;
  return digits[7] == '5' && digits.find_first_not_of('0', 8) == std::string::npos;
}

void checkDecimal(float value, const errscope::Decimal7& d) {
  const auto detail = [&] { return describe(value) + ": ToDecimal7 " + literalOf(d); };
  const std::string& digits = d.digits;
  FUZZ_CHECK(!digits.empty() && digits.size() <= 7, detail());
  FUZZ_CHECK(digits.find_first_not_of("0123456789") == std::string::npos, detail());
  if (value == 0) {
    FUZZ_CHECK(digits == "0" && !d.negative, detail());
    return;
  }
  FUZZ_CHECK(digits.front() != '0' && digits.back() != '0', detail());
  FUZZ_CHECK(d.negative == (value < 0), detail());
  // Within half a unit of the 7th significant digit of the exact value, and
  // away from zero on an exact tie.
  const Ext decimal = std::strtold(literalOf(d).c_str(), nullptr);
  const int leading = d.exponent + static_cast<int>(digits.size()) - 1;
  const Ext halfUnit = 0.5L * std::pow(10.0L, leading - 6);
  const Ext error = std::fabs(decimal - static_cast<Ext>(value));
  // (The subtraction cancels: its rounding error is relative to the value.)
  FUZZ_CHECK(error <= halfUnit + std::fabs(decimal) * 1e-17L, detail() + ", error " + exact(static_cast<double>(error)));
  if (isSevenDigitTie(value)) FUZZ_CHECK(std::fabs(decimal) > std::fabs(static_cast<Ext>(value)), detail());
}

void checkNumberText(float value, const errscope::Decimal7& d) {
  const std::string text = errscope::FormatNumber(value);
  const auto detail = [&] { return describe(value) + ": FormatNumber " + quoted(text); };
  FUZZ_CHECK(text.size() >= 3, detail());
  FUZZ_CHECK(text.front() == (value < 0 ? '-' : ' '), detail());
  FUZZ_CHECK(text.back() == ' ' && text[text.size() - 2] != ' ', detail());
  FUZZ_CHECK(text.find_first_not_of("0123456789.E+-", 1) == text.size() - 1, detail());

  const errscope::Conversion back = errscope::ConvertNumber(text, errscope::Precision::Single);
  const float nearest = std::strtof(literalOf(d).c_str(), nullptr);
  FUZZ_CHECK(back.hasDigits && !back.overflow && back.end == text.size(), detail());
  FUZZ_CHECK(back.value == static_cast<double>(nearest),
             detail() + " reads back as " + exact(back.value) + ", expected " + exact(static_cast<double>(nearest)));
}

// The template: bytes divisible by 3 give the point (the first time), others '#'.
std::string templateFrom(const std::uint8_t* bytes, std::size_t count) {
  std::string pattern;
  bool point = false;
  for (std::size_t i = 0; i < count && i < 12; ++i) {
    const bool makePoint = bytes[i] % 3 == 0 && !point;
    point = point || makePoint;
    pattern += makePoint ? '.' : '#';
  }
  return pattern.empty() ? "#" : pattern;
}

// Regular expressions are costly to build: each distinct one is built once.
const std::regex& cachedRegex(const std::string& expression) {
  static std::map<std::string, std::regex> built;
  auto found = built.find(expression);
  if (found == built.end()) found = built.emplace(expression, std::regex(expression)).first;
  return found->second;
}

// A shown number read back in extended precision; no digits reads as 0.
Ext readBack(const std::string& text) {
  if (text.find_first_of("0123456789") == std::string::npos) return 0;
  return std::strtold(text.c_str(), nullptr);
}

void checkTemplate(const std::string& layout, float value, const errscope::Decimal7& d) {
  const std::string text = errscope::FormatTemplate(layout, value);
  const auto detail = [&] { return describe(value) + ": template " + layout + " gives " + quoted(text); };
  const std::size_t point = layout.find('.');
  const bool hasPoint = point != std::string::npos;
  const int integerPositions = static_cast<int>(hasPoint ? point : layout.size());
  const int decimals = hasPoint ? static_cast<int>(layout.size() - point - 1) : 0;
  const std::string fraction = hasPoint ? "\\.[0-9]{" + std::to_string(decimals) + "}" : "";
  const Ext decimal = std::strtold(literalOf(d).c_str(), nullptr);
  const bool negative = value < 0;

  std::smatch parts;
  Ext unit = std::pow(10.0L, -decimals);
  std::string shown;
  if (text.empty() || text.front() != '%') {
    FUZZ_CHECK(text.size() == layout.size(), detail());
    FUZZ_CHECK(std::regex_match(text, parts, cachedRegex("( *)(-?)([0-9]*)" + fraction)), detail());
    FUZZ_CHECK((parts[2].length() == 1) == negative, detail());
    // A 0 stands before the point of a value below 1 when a position is free for it.
    const std::string integerDigits = parts[3].str();
    const int used = (negative ? 1 : 0) + 1;
    if (std::fabs(decimal) + unit / 2 < 1 && hasPoint)
      FUZZ_CHECK(integerDigits == (used <= integerPositions ? "0" : ""), detail());
    shown = text;
  } else {
    const std::string body = text.substr(1);
    FUZZ_CHECK(!body.empty() && (body.front() == '-') == negative, detail());
    if (std::regex_match(body, cachedRegex("-?[0-9]*" + fraction))) {
      const auto excess = static_cast<int>(body.size()) - static_cast<int>(layout.size());
      FUZZ_CHECK(excess >= 1 && excess <= 4, detail());
    } else {
      FUZZ_CHECK(std::regex_match(body, cachedRegex("[ -][0-9]*(\\.[0-9]*)?E[-+][0-9]{2}")), detail());
      const std::size_t e = body.find('E');
      const std::size_t dot = body.find('.');
      const int shownDecimals = dot == std::string::npos ? 0 : static_cast<int>(e - dot - 1);
      unit = std::pow(10.0L, std::atoi(body.c_str() + e + 1) - shownDecimals);
    }
    shown = body;
  }
  shown.erase(0, shown.find_first_not_of(' '));
  const Ext error = std::fabs(readBack(shown) - decimal);
  FUZZ_CHECK(error <= unit / 2 * (1 + 1e-12L) + std::fabs(decimal) * 1e-17L,
             detail() + ", error " + exact(static_cast<double>(error)));
}

// The same texts, and the same 7-digit form, as the printf reference.
void checkAgainstReference(const std::string& layout, float value, const errscope::Decimal7& d) {
  namespace reference = errscope::printf_reference;
  const reference::Decimal7 r = reference::ToDecimal7(value);
  FUZZ_CHECK(d.negative == r.negative && d.digits == r.digits && d.exponent == r.exponent,
             describe(value) + ": ToDecimal7 " + literalOf(d) + ", reference " + (r.negative ? "-" : "") + r.digits +
                 "E" + std::to_string(r.exponent));
  const std::string number = errscope::FormatNumber(value);
  const std::string referenceNumber = reference::FormatNumber(value);
  FUZZ_CHECK(number == referenceNumber,
             describe(value) + ": FormatNumber " + quoted(number) + ", reference " + quoted(referenceNumber));
  const std::string shown = errscope::FormatTemplate(layout, value);
  const std::string referenceShown = reference::FormatTemplate(layout, value);
  FUZZ_CHECK(shown == referenceShown, describe(value) + ": template " + layout + " gives " + quoted(shown) +
                                          ", reference " + quoted(referenceShown));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, data, size < 4 ? size : 4);
  const float value = std::bit_cast<float>(bits);
  if (!std::isfinite(value)) return 0;  // stored values are always finite

  const errscope::Decimal7 d = errscope::ToDecimal7(value);
  checkDecimal(value, d);
  checkNumberText(value, d);
  const std::string layout = templateFrom(data + (size < 4 ? size : 4), size < 4 ? 0 : size - 4);
  checkTemplate(layout, value, d);
  checkAgainstReference(layout, value, d);
  return 0;
}
