#pragma once
// Round tick values and their labels.
#include <string>
#include <vector>

namespace errscope {

// About `count` round tick values (1, 2, 2.5 or 5 times a power of ten) covering lo..hi.
std::vector<double> NiceTicks(double lo, double hi, int count);

// A tick's label: as many decimals as the step between ticks needs, a true
// minus sign; very large or small magnitudes in exponent form.
std::string TickText(double value, double step);

// A number in a legend: four significant digits, a true minus sign.
std::string ShortNumber(double value);

}  // namespace errscope
