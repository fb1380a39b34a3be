#pragma once
// The decimals written, as whole numbers.  A file measured to k decimals
// holds numbers D = m·10^-k, and each value read from its text is the double
// x nearest D.  At a scale 10^K with K at least every value's decimals, D is
// the whole number X = D·10^K over the scale, and X is recovered from x
// alone: x = D(1 + δ) and fl(x·10^K) = x·10^K(1 + ε) with |δ|, |ε| ≤ 2^-53,
// so fl(x·10^K) lies within 2^-51·|X| of X, below 1/4 while |X| < 2^50:
// rounding it to the nearest whole number gives X exactly.  Such whole
// numbers and their differences are exact as doubles, so every comparison
// of them is exact on the decimals, and every number with units made from
// them is the exact decimal value rounded once: an integer over a power of
// ten exact as a double (10^K for K ≤ 22) is one correctly rounded division.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "core/contract.h"
#include "core/parallel_for.h"

namespace errscope {

// The most decimals a scale may have: 10^22 is the largest power of ten that
// a double holds exactly.
inline constexpr int MostDecimals = 22;
// The magnitude every whole number at the scale stays below.
inline constexpr double ScaledLimit = 0x1p50;

inline constexpr double ExactPowersOfTen[MostDecimals + 1] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                              1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                              1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// 10^decimals as a double (exact), 0 ≤ decimals ≤ MostDecimals; inline, as
// the measures convert every whole number through it.
inline double PowerOfTen(int decimals) {
  ERRSCOPE_EXPECTS(decimals >= 0 && decimals <= MostDecimals);
  return ExactPowersOfTen[decimals];
}

// The whole number x·10^decimals of a value that is the double nearest a
// decimal of at most `decimals` places, with |x·10^decimals| < ScaledLimit
// (`unit`: PowerOfTen(decimals)); a zero of either sign is +0.
// Rounded to the nearest whole number by adding and taking away 1.5·2^52,
// which leaves no bit below the units for |v| < 2^51 (without SSE4.1's
// rounding instruction std::nearbyint is a call).
inline double ScaledWhole(double value, double unit) {
  constexpr double Shifter = 0x1.8p52;
  return ((value * unit + Shifter) - Shifter) + 0.0;
}

// The first of the values (by index) that ScaledWhole does not hold at that
// scale: its whole number reaches ScaledLimit, or that number over the scale
// is not the value (the value has more decimals, or is no decimal's nearest
// double).  None when every value is held.  In parts on `parallel`.
std::optional<std::size_t> FirstUnscaled(std::span<const double> values, int decimals,
                                         const ParallelFor& parallel = {});

// The fewest decimals, at most `most`, at which the scale holds every value
// (FirstUnscaled finds none): the most places of the decimals the values
// are nearest, trailing zeros aside; `most` where none holds them all.
int LeastDecimals(std::span<const double> values, int most);

// whole/10^decimals correctly rounded to T, for a whole number of magnitude
// at most 2^53 (a difference of two scaled values): one division in double;
// in single precision the double quotient rounded again where that cannot
// differ, else the quotient rounded once from the integers.
template <typename T>
T NearestOfScaled(double whole, int decimals);
template <>
inline double NearestOfScaled<double>(double whole, int decimals) {
  return whole / PowerOfTen(decimals);
}
template <>
float NearestOfScaled<float>(double whole, int decimals);

// 100·(standard − tested)/standard, correctly rounded, for whole numbers at
// a common scale (the percent error, in which the scale cancels), standard
// not 0.
double PercentOfScaled(double standard, double tested);

}  // namespace errscope
