#pragma once
// Text-to-number conversion: the leading number of a text.  Blanks, tabs, line
// feeds and carriage returns are ignored wherever they stand; letters count as
// upper case; an optional sign, digits with at most one point, and an optional
// exponent (E or D, optional sign, digits; "2E" reads as 2).  The number ends
// at the first character that does not fit; a text without mantissa digits
// ("", "-", ".", "D5", "abc") gives 0 with hasDigits false and end 0.
// Huge exponents and digit strings of any length are handled in bounded
// memory; the result is correctly rounded to the target, too-small values
// quietly become subnormal or zero.
#include <cstddef>
#include <string>
#include <string_view>

#include "core/precision.h"

namespace errscope {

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

// Reads a number one character at a time, so that a text of any length can
// be converted without being kept: the first significant digits are kept
// (more than any rounding to double can need), later ones only as a flag of
// whether any of them was not zero.
class NumberScanner {
 public:
  // `point` marks the decimals: '.', or ',' for files written with decimal
  // commas.
  explicit NumberScanner(char point = '.') : point_(point) {}
  // Takes the next character; false once the number has ended, at the first
  // character that does not fit (that one and all later ones are not taken).
  bool take(char c);
  bool hasDigits() const { return hasDigits_; }
  Conversion result(Precision precision) const;
  // The places after the point that the digits taken reach: the digits
  // after the point less the exponent (0 or less for a whole number; "1.50"
  // 2, "2.5E-3" 4, "15E2" −2).
  long long decimalPlaces() const {
    return droppedFraction_ - (power_ + (exponentNegative_ ? -exponent_ : exponent_));
  }

 private:
  enum class State { Start, Mantissa, ExponentStart, ExponentSign, ExponentDigits, Done };
  void takeDigit(char c);

  char point_;
  State state_ = State::Start;
  bool negative_ = false;
  bool hasDigits_ = false;
  bool seenPoint_ = false;
  bool droppedNonZero_ = false;  // a significant digit beyond the kept ones was not 0
  long long droppedFraction_ = 0;  // digits beyond the kept ones after the point
  std::string digits_;           // significant digits, without leading zeros
  long long power_ = 0;          // value = digits × 10^Power (before the exponent)
  bool exponentNegative_ = false;
  long long exponent_ = 0;
};

Conversion ConvertNumber(std::string_view text, Precision precision);

}  // namespace errscope
