#pragma once
// Normal-theory accuracy measures of one error series: bias, standard
// deviation, and the t-based half-widths of the bias confidence interval and
// of the prediction interval for one future error.
#include <bit>
#include <cmath>
#include <cstdint>
#include <span>

#include "core/arith.h"
#include "stats/accuracy_measures.h"

namespace errscope {

// Running sums of the values and of their squares in the value type T:
// single precision as the dialogue stores them, or double.
template <typename T>
struct SeriesSums {
  T sum = 0;
  T sumOfSquares = 0;

  // sum + e and sumOfSquares + e·e, each carried in extended precision and
  // stored in T.
  void add(T e) { add(sum, sumOfSquares, e); }
  static void add(T& sum, T& sumOfSquares, T e) {
    sum = StoreAs<T>(Ext{sum} + e);
    sumOfSquares = StoreAs<T>(Ext{sumOfSquares} + Ext{e} * e);
  }
};

// The sums of `values` in index order, leaving out the value at position
// `skip` (none when out of range).
template <typename T>
SeriesSums<T> AccumulateSums(std::span<const T> values, std::size_t skip = static_cast<std::size_t>(-1));

// Sample standard deviation (divisor count − 1) by the one-pass formula
// Q = S2 − S1·S1/count.  Q is a difference of rounded sums; when it comes out
// below zero (values all equal, or nearly so) the deviation is taken as 0.
template <typename T>
T SampleStdDev(SeriesSums<T> sums, Ext count);

// The measures of `errors` (e1..en) with the Student t value t: the mean,
// the one-pass standard deviation and the two half-widths.  Expects at
// least 2 errors.
template <typename T>
AccuracyMeasures<T> NormalAccuracyMeasures(std::span<const T> errors, T t);

// The summing step is the hot loop of both routines (the jackknife makes n²
// of them), so it is defined here to be inlined, and it gets the extended
// results without x87 code:
// - single + single rounded to extended and then to single is the single sum
//   itself (rounding twice is harmless when the wider significand has at
//   least 2·24 + 2 bits);
// - the square of a single is exact in double, and the double sum s + e·e
//   is a monotone rounding of the exact sum, as is the extended one, onto
//   grids that hold every single and every midpoint between neighbouring
//   singles.  So both lie between the same two midpoints as the exact sum
//   and round to the same single, unless the double sum is itself a midpoint
//   or lies outside the normal single range (zero included): those rare sums
//   are redone in extended precision.
inline float AddSquare(float s, float e) {
  const double d = double{s} + double{e} * e;
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(d);
  // Biased exponent 897..1149: |d| in [2^-126, 2^127), normal singles that cannot round to infinity.
  const std::uint64_t exponent = (bits >> 52) & 0x7FF;
  const bool midpoint = (bits & 0x1FFFFFFF) == 0x10000000;  // the 29 bits a single drops are one half
  if (exponent - 897 >= 253 || midpoint) [[unlikely]]
    return Store(Ext{s} + Ext{e} * e);
  return static_cast<float>(d);
}

// The single-precision step, with the same results as the general one.
template <>
inline void SeriesSums<float>::add(float& sum, float& sumOfSquares, float e) {
  sum += e;
  if (std::isinf(sum)) Fail(msg::Overflow);
  sumOfSquares = AddSquare(sumOfSquares, e);
}

}  // namespace errscope
