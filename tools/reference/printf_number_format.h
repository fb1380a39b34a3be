#pragma once
// The first implementation of the number format and the templates, kept as the
// reference that the fast one is compared with (tools/compare_number_formats,
// the unit tests, the benchmarks).  It prints the exact binary value with
// printf("%.120e") and rounds the digit string.  Never linked into the program.
#include <string>
#include <string_view>

namespace errscope::printf_reference {

struct Decimal7 {
  bool negative = false;
  std::string digits;
  int exponent = 0;
};
Decimal7 ToDecimal7(float value);

std::string FormatNumber(float value);

std::string FormatTemplate(std::string_view pattern, float value);

}  // namespace errscope::printf_reference
