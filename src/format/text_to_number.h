#pragma once
// Text-to-number conversion: the leading number of a text.  Blanks, tabs, line
// feeds and carriage returns are ignored wherever they stand; letters count as
// upper case; an optional sign, digits with at most one point, and an optional
// exponent (E or D, optional sign, digits; "2E" reads as 2).  The number ends
// at the first character that does not fit; a text without mantissa digits
// ("", "-", ".", "D5", "abc") gives 0 with hasDigits false and end 0.
// Huge exponents and digit strings of any length are handled; the result is
// correctly rounded to the target, too-small values quietly become subnormal
// or zero.
#include <cstddef>
#include <string_view>

namespace errscope {

enum class Precision { Single, Double };

struct Conversion {
  double value = 0;     // rounded to the target precision (a float value for Single)
  // Index of the first character after the number, past the ignored characters
  // that follow it: "12 ab" → 3, "12" → 2.  What is left from here on is text
  // that did not fit the number.
  std::size_t end = 0;
  bool hasDigits = false;
  bool overflow = false;  // magnitude beyond the target's range
  bool negative = false;  // a minus sign stood before the digits (also for an overflow)
};

Conversion convertNumber(std::string_view text, Precision precision);

}  // namespace errscope
