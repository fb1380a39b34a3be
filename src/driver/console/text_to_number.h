#pragma once
// Text-to-number conversion: the leading number of a text.  Blanks, tabs, line
// feeds and carriage returns are ignored wherever they stand; letters count as
// upper case; an optional sign, digits with at most one point, and an optional
// exponent (E or D, optional sign, digits; "2E" reads as 2).
#include <cstddef>
#include <string_view>

namespace errscope {

enum class Precision { Single, Double };

struct Conversion {
  double value = 0;     // rounded to the target precision (a float value for Single)
  std::size_t end = 0;  // index just past the last character that belongs to the number
  bool hasDigits = false;
  bool overflow = false;  // magnitude beyond the target's range
};

Conversion convertNumber(std::string_view text, Precision precision);

}  // namespace errscope
