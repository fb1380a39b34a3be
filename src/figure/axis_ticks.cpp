/*
 * Chooses evenly spaced round tick values for an axis and turns numbers into label text with a
 * typographic minus sign.
 */
#include "figure/axis_ticks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace errscope {

namespace {

constexpr const char* Minus = "\u2212";

std::string WithMinus(const char* text) { return text[0] == '-' ? std::string(Minus) + (text + 1) : std::string(text); }

}  // namespace

std::vector<double> NiceTicks(double lo, double hi, int count) {
  // A count of ticks leaves count − 1 gaps, at least one to avoid dividing by zero. For 0..97 and
  // 6 ticks, raw is 19.4 and power 10, so the step becomes 20.
  const double raw = (hi - lo) / std::max(count - 1, 1);
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  // Kept when raw exceeds 5 * power: a raw step of 7 gives 10.
  double step = 10 * power;
  for (double m : {1.0, 2.0, 2.5, 5.0})
    if (m * power >= raw) {
      step = m * power;
      break;
    }
  // The small allowance at the upper end keeps a tick that rounding puts just past hi. Zero is
  // written plainly because ceil can return negative zero.
  std::vector<double> ticks;
  // Multiples of the step, so that no error accumulates from tick to tick.
  for (double k = std::ceil(lo / step); k * step <= hi + step * 1e-9; ++k) ticks.push_back(k == 0 ? 0.0 : k * step);
  return ticks;
}

std::string TickText(double value, double step) {
  char buffer[48];
  const double magnitude = std::max(std::fabs(value), step);
  if (magnitude >= 1e7 || step < 1e-6) {
    std::snprintf(buffer, sizeof buffer, "%.3g", value);
    return WithMinus(buffer);
  }
  int decimals = 0;
  // Stops at the first power of ten that makes the step whole: 0.25 needs two decimals.
  while (decimals < 9) {
    const double scaled = step * std::pow(10.0, decimals);
    if (std::fabs(scaled - std::round(scaled)) < 1e-6 * scaled) break;
    ++decimals;
  }
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  return WithMinus(buffer);
}

std::string ShortNumber(double value) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%.4g", value);
  return WithMinus(buffer);
}

}  // namespace errscope
