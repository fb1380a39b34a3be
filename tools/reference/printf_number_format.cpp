#include "printf_number_format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace errscope::printf_reference {
namespace {

// Enough digits after the point of "%.*e" for the exact decimal expansion of
// any float (the longest, of a subnormal, has about 112 significant digits);
// glibc prints binary values exactly, so no rounding happens in printf.
constexpr int ExactDigits = 120;

struct Rounded {
  std::string digits;  // exactly `keep` digits
  bool carried = false;  // rounding carried out of the first digit (99.. → 100..)
};

// Keeps the first `keep` digits of `digits` and rounds up when the next digit is
// 5 or more (halves away from zero); missing digits count as zeros.  A carry out
// of the first digit keeps the length (99|5 → 10, carried) so that the caller
// moves the power of ten; with keep 0 the result is empty and carried means 1.
Rounded roundDigits(const std::string& digits, std::size_t keep) {
  Rounded out{digits.substr(0, std::min(keep, digits.size())), false};
  out.digits.resize(keep, '0');
  if (keep < digits.size() && digits[keep] >= '5') {
    std::size_t i = keep;
    while (i > 0 && out.digits[i - 1] == '9') out.digits[--i] = '0';
    if (i > 0) {
      ++out.digits[i - 1];
    } else {
      out.digits.insert(out.digits.begin(), '1');
      out.digits.pop_back();
      out.carried = true;
    }
  }
  return out;
}

std::string stripTrailingZeros(std::string digits) {
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  return digits;
}

std::string twoDigitExponent(int exponent) {
  std::string text = exponent < 0 ? "-" : "+";
  const int magnitude = std::abs(exponent);
  if (magnitude < 10) text += '0';
  return text + std::to_string(magnitude);
}

// Power of ten of the first digit: value = digits × 10^exponent puts it at
// 10^(exponent + n − 1).
int leadingPower(const Decimal7& d) { return d.exponent + static_cast<int>(d.digits.size()) - 1; }

struct TemplateLayout {
  int integerPositions = 0;
  int decimals = 0;
  bool hasPoint = false;
  int width() const { return integerPositions + (hasPoint ? 1 : 0) + decimals; }
};

TemplateLayout readLayout(std::string_view pattern) {
  TemplateLayout layout;
  for (const char c : pattern) {
    if (c == '.' && !layout.hasPoint) {
      layout.hasPoint = true;
    } else if (c == '#') {
      (layout.hasPoint ? layout.decimals : layout.integerPositions) += 1;
    }
  }
  return layout;
}

// The value × 10^decimals rounded to a whole number, halves away from zero, as
// decimal digits ("0" when it rounds to zero).
std::string scaledWhole(const Decimal7& d, int decimals) {
  const int shift = d.exponent + decimals;
  if (shift >= 0) return d.digits == "0" ? "0" : d.digits + std::string(static_cast<std::size_t>(shift), '0');
  const auto dropped = static_cast<std::size_t>(-shift);
  if (dropped > d.digits.size()) return "0";
  const std::size_t keep = d.digits.size() - dropped;
  const Rounded r = roundDigits(d.digits, keep);
  if (r.carried) return keep == 0 ? "1" : r.digits + "0";
  return r.digits.empty() ? "0" : r.digits;
}

// "%" then the sign position, the leading digits in the template's other
// integer positions, its decimals, and E±XX.
std::string exponentOverflow(const Decimal7& d, const TemplateLayout& layout) {
  int leading = layout.integerPositions - 1;
  if (leading < 0) leading = 0;
  if (leading + layout.decimals == 0) leading = 1;
  const auto significant = static_cast<std::size_t>(leading + layout.decimals);
  const Rounded r = roundDigits(d.digits, significant);
  const int power = leadingPower(d) + (r.carried ? 1 : 0);
  const std::string& m = r.digits;
  std::string text = "%";
  text += d.negative ? '-' : ' ';
  text += m.substr(0, static_cast<std::size_t>(leading));
  if (layout.hasPoint) text += '.' + m.substr(static_cast<std::size_t>(leading));
  return text + 'E' + twoDigitExponent(power - leading + 1);
}

}  // namespace

Decimal7 ToDecimal7(float value) {
  Decimal7 d;
  if (value == 0) return {false, "0", 0};
  d.negative = std::signbit(value);
  char buffer[ExactDigits + 16];
  std::snprintf(buffer, sizeof buffer, "%.*e", ExactDigits, static_cast<double>(std::fabs(value)));
  // buffer: "d.ddd…e±XX"
  std::string exact;
  exact += buffer[0];
  const char* p = buffer + 2;
  for (; *p != 'e'; ++p) exact += *p;
  int power = std::atoi(p + 1);
  const Rounded r = roundDigits(exact, 7);
  if (r.carried) ++power;
  d.digits = stripTrailingZeros(r.digits);
  d.exponent = power - static_cast<int>(d.digits.size()) + 1;
  return d;
}

std::string FormatNumber(float value) {
  const Decimal7 d = ToDecimal7(value);
  if (d.digits == "0") return " 0 ";
  std::string text(1, d.negative ? '-' : ' ');
  const int n = static_cast<int>(d.digits.size());
  const int e = d.exponent;
  if (e >= -7 && e <= 7 && e + n <= 7) {
    if (e >= 0) {
      text += d.digits + std::string(static_cast<std::size_t>(e), '0');
    } else if (n + e > 0) {
      const auto whole = static_cast<std::size_t>(n + e);
      text += d.digits.substr(0, whole) + '.' + d.digits.substr(whole);
    } else {
      text += '.' + std::string(static_cast<std::size_t>(-(n + e)), '0') + d.digits;
    }
  } else {
    text += d.digits[0];
    if (n > 1) text += '.' + d.digits.substr(1);
    text += 'E' + twoDigitExponent(leadingPower(d));
  }
  return text + ' ';
}

std::string FormatTemplate(std::string_view pattern, float value) {
  const TemplateLayout layout = readLayout(pattern);
  const Decimal7 d = ToDecimal7(value);
  const std::string scaled = scaledWhole(d, layout.decimals);

  const auto decimals = static_cast<std::size_t>(layout.decimals);
  std::string padded = scaled;
  if (padded.size() < decimals + 1) padded.insert(0, decimals + 1 - padded.size(), '0');
  std::string integerDigits = padded.substr(0, padded.size() - decimals);
  const std::string fraction = padded.substr(padded.size() - decimals);
  const int sign = d.negative ? 1 : 0;
  if (integerDigits == "0" && sign + 1 > layout.integerPositions) integerDigits.clear();

  std::string number = d.negative ? "-" : "";
  number += integerDigits;
  if (layout.hasPoint) number += '.' + fraction;

  const int excess = sign + static_cast<int>(integerDigits.size()) - layout.integerPositions;
  if (excess > 4) return exponentOverflow(d, layout);
  if (excess > 0) return '%' + number;
  const auto width = static_cast<std::size_t>(layout.width());
  return std::string(width - number.size(), ' ') + number;
}

}  // namespace errscope::printf_reference
