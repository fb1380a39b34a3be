#pragma once
// A quotient of two whole numbers correctly rounded to float or double (to
// nearest, ties to even), by rounding to odd (Boldo and Melquiond, "Emulation
// of FMA and correctly rounded sums: proved algorithms using rounding to
// odd", IEEE Trans. Computers 57(4), 2008): the quotient is cut to a whole
// number q of two bits more than T keeps (for float, to 52 bits, which a
// double holds), its lowest bit set when anything was cut, and q rounded to
// nearest once; a quotient rounded to odd with two or more extra bits rounds
// to nearest as the exact quotient does, subnormal results of float
// included.  The standard library has no such quotient, and Boost's
// conversion of a rational to a float does not promise it, hence these few
// lines.  `Whole` is unsigned __int128 (the caller keeps the shifted
// operands within 128 bits: bit lengths up to 72 for double, 75 for float)
// or a Boost.Multiprecision integer.
#include <bit>
#include <cmath>
#include <cstdint>
#include <type_traits>

namespace errscope {

__extension__ typedef unsigned __int128 WideWhole;

// The bits of v > 0 (a Boost integer's through its msb, found by ADL).
template <typename Whole>
int BitLength(const Whole& v) {
  if constexpr (std::is_same_v<Whole, WideWhole>) {
    const auto high = static_cast<std::uint64_t>(v >> 64);
    return high != 0 ? 128 - std::countl_zero(high) : 64 - std::countl_zero(static_cast<std::uint64_t>(v));
  } else {
    return static_cast<int>(msb(v)) + 1;
  }
}

// ±n/d correctly rounded to T, for n ≥ 0 and d > 0; beyond T's range it is
// ±∞.  The result must be a normal double (every use here is far inside
// that range); as a float it may be subnormal.
template <typename T, typename Whole>
T RoundedQuotient(Whole n, Whole d, bool negative) {
  static_assert(std::is_same_v<T, float> || std::is_same_v<T, double>);
  if (n == 0) return 0;
  constexpr int Bits = std::is_same_v<T, double> ? 55 : 52;  // q's bits, less one at most
  const int shift = Bits - (BitLength(n) - BitLength(d));
  if (shift >= 0)
    n <<= shift;
  else
    d <<= -shift;
  // n / d lies in (2^(Bits − 1), 2^(Bits + 1)).
  const Whole q = n / d;
  const bool inexact = q * d != n;
  const auto cut = static_cast<std::uint64_t>(q) | (inexact ? 1u : 0u);
  T magnitude;
  if constexpr (std::is_same_v<T, double>) {
    magnitude = std::ldexp(static_cast<double>(cut), -shift);  // one rounding of cut; ldexp exact
  } else {
    magnitude = static_cast<float>(std::ldexp(static_cast<double>(cut), -shift));  // cut exact as a double
  }
  return negative ? -magnitude : magnitude;
}

}  // namespace errscope
