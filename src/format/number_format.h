#pragma once
// The single-precision number format and the "###.##" style templates.
#include <string>
#include <string_view>

namespace errscope {

// A value rounded to 7 significant decimal digits, halves away from zero,
// taken from its exact binary value: value = ±digits × 10^exponent, where
// digits has no trailing zeros ("0", exponent 0 and not negative for zero, also -0).
struct Decimal7 {
  bool negative = false;
  std::string digits;
  int exponent = 0;
};
Decimal7 ToDecimal7(float value);

// Sign position (blank or minus), the number in fixed or exponent notation,
// then one blank: 5 → " 5 ", -0.05 → "-.05 ", 1E7 → " 1E+07 ".
std::string FormatNumber(float value);

// A number through a template of '#' positions and an optional '.', for
// example "###.##" or "#####.####", with the '%' overflow forms.  No trailing blank.
std::string FormatTemplate(std::string_view pattern, float value);

}  // namespace errscope
