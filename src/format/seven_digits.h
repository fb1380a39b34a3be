#pragma once
// A float rounded to 7 significant decimal digits, halves away from zero,
// computed from its exact binary value with integer arithmetic.
#include <array>
#include <bit>
#include <cstdint>

namespace errscope {

// |value| ≈ significand × 10^(power − 6), significand from 1,000,000 to
// 9,999,999 (power is that of the first digit).  Zero, also -0, has
// significand 0, power 0 and is not negative.
struct SevenDigits {
  bool negative = false;
  std::uint32_t significand = 0;
  int power = 0;
};
SevenDigits SevenDigitsOf(float value);

inline constexpr std::array<std::uint64_t, 20> PowersOfTen = [] {
  std::array<std::uint64_t, 20> p{};
  p[0] = 1;
  for (std::size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 10;
  return p;
}();

// 10^n for n = 0 to 19.
constexpr std::uint64_t PowerOfTen(int n) { return PowersOfTen[static_cast<std::size_t>(n)]; }

// The number of decimal digits of n (1 for 0): 1233 / 2^12 is just above
// log10 2, so t + 1 is the length or one more than it.
constexpr int DecimalLength(std::uint64_t n) {
  const std::uint64_t odd = n | 1;  // as many digits as n, and never 0
  const int t = (std::bit_width(odd) * 1233) >> 12;
  return t + 1 - (odd < PowerOfTen(t) ? 1 : 0);
}

}  // namespace errscope
