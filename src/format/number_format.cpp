#include "format/number_format.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "format/seven_digits.h"

namespace errscope {
namespace {

// Writes the last `count` decimal digits of n (with leading zeros) and
// returns the position after them.
char* PutDigits(char* out, std::uint64_t n, int count) {
  for (int i = count - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + n % 10);
    n /= 10;
  }
  return out + count;
}

char* PutZeros(char* out, int count) {
  std::memset(out, '0', static_cast<std::size_t>(count));
  return out + count;
}

std::uint64_t Magnitude(int n) { return static_cast<std::uint64_t>(n < 0 ? -static_cast<long long>(n) : n); }

// The sign and at least two digits of an exponent: +07, -45, +123.
int exponentLength(int exponent) { return 1 + std::max(2, DecimalLength(Magnitude(exponent))); }

char* PutExponent(char* out, int exponent) {
  *out++ = exponent < 0 ? '-' : '+';
  return PutDigits(out, Magnitude(exponent), exponentLength(exponent) - 1);
}

// The 7-digit form without trailing zeros: digits × 10^exponent, `count`
// digits ("0", count 1, exponent 0 for zero).
struct Trimmed {
  std::uint32_t digits = 0;
  int count = 1;
  int exponent = 0;
};

Trimmed Trim(const SevenDigits& d) {
  if (d.significand == 0) return {};
  Trimmed t{d.significand, 7, 0};
  while (t.digits % 10 == 0) {
    t.digits /= 10;
    --t.count;
  }
  t.exponent = d.power - t.count + 1;
  return t;
}

// n / 10^dropped rounded to a whole number, halves up (away from zero), for
// n < 10^7 and dropped <= 7; constant divisors compile to multiplications.
template <std::uint32_t Unit>
std::uint32_t RoundedQuotient(std::uint32_t n) {
  return (n + Unit / 2) / Unit;
}

std::uint32_t RoundOffDigits(std::uint32_t n, int dropped) {
  switch (dropped) {
    case 1: return RoundedQuotient<10>(n);
    case 2: return RoundedQuotient<100>(n);
    case 3: return RoundedQuotient<1'000>(n);
    case 4: return RoundedQuotient<10'000>(n);
    case 5: return RoundedQuotient<100'000>(n);
    case 6: return RoundedQuotient<1'000'000>(n);
    case 7: return RoundedQuotient<10'000'000>(n);
    default: return n;
  }
}

struct TemplateLayout {
  int integerPositions = 0;
  int decimals = 0;
  bool hasPoint = false;
  int width() const { return integerPositions + (hasPoint ? 1 : 0) + decimals; }
};

TemplateLayout ReadLayout(std::string_view pattern) {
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

// The 7-digit value × 10^decimals rounded to a whole number, halves away from
// zero: lead × 10^zeros, with lead = 0 and zeros = 0 when it rounds to zero.
struct ScaledWhole {
  std::uint32_t lead = 0;
  int zeros = 0;
};

ScaledWhole ScaledWholeOf(const SevenDigits& d, int decimals) {
  const int shift = d.power - 6 + decimals;
  if (d.significand == 0 || shift < -7) return {};  // -7: below half of the last decimal
  if (shift >= 0) return {d.significand, shift};
  return {RoundOffDigits(d.significand, -shift), 0};
}

// "%", the sign position, the leading digits in the template's other integer
// positions, its decimals, and E±XX: the 7 digits rounded to as many
// significant digits as the field shows.
std::string ExponentOverflow(const SevenDigits& d, const TemplateLayout& layout) {
  int leading = std::max(layout.integerPositions - 1, 0);
  if (leading + layout.decimals == 0) leading = 1;
  const int significant = leading + layout.decimals;
  int power = d.power;
  // The significant digits: `shown` of them from `mantissa`, then zeros.
  std::uint32_t mantissa = d.significand;
  int shown = 7;
  if (significant < 7) {
    mantissa = RoundOffDigits(d.significand, 7 - significant);
    shown = significant;
    if (mantissa == PowerOfTen(significant)) {  // 99..9|5 carries: 10..0, one power up
      mantissa /= 10;
      ++power;
    }
  }
  const int exponent = power - leading + 1;
  char digits[7];
  PutDigits(digits, mantissa, shown);
  const auto digitAt = [&](int i) { return i < shown ? digits[i] : '0'; };

  const int length = 2 + significant + (layout.hasPoint ? 1 : 0) + 1 + exponentLength(exponent);
  std::string text(static_cast<std::size_t>(length), '0');
  char* out = text.data();
  *out++ = '%';
  *out++ = d.negative ? '-' : ' ';
  for (int i = 0; i < leading; ++i) *out++ = digitAt(i);
  if (layout.hasPoint) {
    *out++ = '.';
    for (int i = leading; i < significant; ++i) *out++ = digitAt(i);
  }
  *out++ = 'E';
  PutExponent(out, exponent);
  return text;
}

// The scaled whole number in the template's field.  Its digits are padded
// with zeros on the left to at least one integer digit; the last `decimals`
// are the fraction, the `integerDigits` before them the integer part.
struct FieldDigits {
  ScaledWhole scaled;
  int padded = 0;
  int integerDigits = 0;
};

std::string FixedField(const SevenDigits& d, const TemplateLayout& layout, const FieldDigits& f, int excess) {
  const int decimals = layout.decimals;
  char lead[10];
  const int leadLength = DecimalLength(f.scaled.lead);
  PutDigits(lead, f.scaled.lead, leadLength);
  const int leadStart = f.padded - leadLength - (f.scaled.lead == 0 ? 0 : f.scaled.zeros);
  const auto digitAt = [&](int i) {
    const int j = i - leadStart;
    return j >= 0 && j < leadLength ? lead[j] : '0';
  };

  const int numberLength = (d.negative ? 1 : 0) + f.integerDigits + (layout.hasPoint ? 1 + decimals : 0);
  const int total = excess > 0 ? 1 + numberLength : layout.width();
  std::string text(static_cast<std::size_t>(total), ' ');
  if (excess > 0) text[0] = '%';
  char* out = text.data() + (total - numberLength);
  if (d.negative) *out++ = '-';
  for (int i = f.padded - decimals - f.integerDigits; i < f.padded - decimals; ++i) *out++ = digitAt(i);
  if (layout.hasPoint) {
    *out++ = '.';
    for (int i = f.padded - decimals; i < f.padded; ++i) *out++ = digitAt(i);
  }
  return text;
}

}  // namespace

Decimal7 ToDecimal7(float value) {
  const SevenDigits d = SevenDigitsOf(value);
  const Trimmed t = Trim(d);
  Decimal7 out{d.negative, std::string(static_cast<std::size_t>(t.count), '0'), t.exponent};
  PutDigits(out.digits.data(), t.digits, t.count);
  return out;
}

std::string FormatNumber(float value) {
  const SevenDigits d = SevenDigitsOf(value);
  if (d.significand == 0) return " 0 ";
  const Trimmed t = Trim(d);
  // At most a sign, 1.234567, E-45 and the blank.
  char text[16];
  char* out = text;
  *out++ = d.negative ? '-' : ' ';
  const int n = t.count;
  const int e = t.exponent;
  if (e >= -7 && e <= 7 && e + n <= 7) {
    if (e >= 0) {
      out = PutZeros(PutDigits(out, t.digits, n), e);
    } else if (n + e > 0) {
      const std::uint64_t scale = PowerOfTen(-e);
      out = PutDigits(out, t.digits / scale, n + e);
      *out++ = '.';
      out = PutDigits(out, t.digits % scale, -e);
    } else {
      *out++ = '.';
      out = PutDigits(PutZeros(out, -(n + e)), t.digits, n);
    }
  } else {
    const std::uint64_t scale = PowerOfTen(n - 1);
    *out++ = static_cast<char>('0' + t.digits / scale);
    if (n > 1) {
      *out++ = '.';
      out = PutDigits(out, t.digits % scale, n - 1);
    }
    *out++ = 'E';
    out = PutExponent(out, d.power);
  }
  *out++ = ' ';
  return std::string(text, out);
}

std::string FormatTemplate(std::string_view pattern, float value) {
  const TemplateLayout layout = ReadLayout(pattern);
  const SevenDigits d = SevenDigitsOf(value);
  FieldDigits f{ScaledWholeOf(d, layout.decimals)};
  const int length = f.scaled.lead == 0 ? 1 : DecimalLength(f.scaled.lead) + f.scaled.zeros;
  f.padded = std::max(length, layout.decimals + 1);
  f.integerDigits = f.padded - layout.decimals;
  // An integer part of 0 is left out when the sign leaves it no position.
  const bool integerIsZero = f.scaled.lead == 0 || length <= layout.decimals;
  const int sign = d.negative ? 1 : 0;
  if (integerIsZero && sign + 1 > layout.integerPositions) f.integerDigits = 0;

  const int excess = sign + f.integerDigits - layout.integerPositions;
  return excess > 4 ? ExponentOverflow(d, layout) : FixedField(d, layout, f, excess);
}

}  // namespace errscope
