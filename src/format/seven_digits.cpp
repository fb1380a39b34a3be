#include "format/seven_digits.h"

#include <array>
#include <bit>
#include <cstdint>

namespace errscope {
namespace {

// GCC and clang provide 128-bit integers on x86-64 (an extension).
__extension__ typedef unsigned __int128 u128;

// A float is m × 2^k with m < 2^24 and -149 <= k <= 104, so the scale factors
// needed are 5^u for u <= 51 (5^51 < 2^119).
constexpr int MaxPowerOfFive = 51;

constexpr std::array<u128, MaxPowerOfFive + 1> PowersOfFive = [] {
  std::array<u128, MaxPowerOfFive + 1> p{};
  p[0] = 1;
  for (std::size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 5;
  return p;
}();

// floor(m × 5^u / 2^r) for a result below 2^32; m × 5^u needs up to 143
// bits, held as high × 2^64 + low.
std::uint32_t FiveMultipleShiftedDown(std::uint32_t m, int u, int r) {
  const u128 p = PowersOfFive[static_cast<std::size_t>(u)];
  const u128 lowProduct = u128{m} * static_cast<std::uint64_t>(p);
  const u128 high = u128{m} * static_cast<std::uint64_t>(p >> 64) + (lowProduct >> 64);
  const auto low = static_cast<std::uint64_t>(lowProduct);
  if (r >= 64) return static_cast<std::uint32_t>(high >> (r - 64));
  return static_cast<std::uint32_t>((high << (64 - r)) | (low >> r));
}

// floor(n / 5^s) for n < 2^97 and a quotient below 2^32.  The quotient is
// estimated in double precision (relative error a few units of 2^-53, so off
// by at most one) and then corrected with one exact multiplication.
std::uint32_t DividedByFivePower(u128 n, int s) {
  const u128 divisor = PowersOfFive[static_cast<std::size_t>(s)];
  auto q = static_cast<std::uint32_t>(static_cast<double>(n) / static_cast<double>(divisor));
  const u128 product = u128{q} * divisor;
  if (product > n) {
    --q;
  } else if (n - product >= divisor) {
    ++q;
  }
  return q;
}

// floor(2 × m × 2^k / 10^s), known to lie in [2·10^6, 2·10^8).
std::uint32_t TwiceScaled(std::uint32_t m, int k, int s) {
  if (s <= 0) {
    // × 10^u = × 5^u × 2^u
    const int u = -s;
    const int shift = k + 1 + u;
    if (shift >= 0) return static_cast<std::uint32_t>(FiveMultipleShiftedDown(m, u, 0) << shift);
    return FiveMultipleShiftedDown(m, u, -shift);
  }
  // / 10^s = / 5^s / 2^s; here the value is at least 10^7, so k + 1 - s >= 1.
  return DividedByFivePower(u128{m} << (k + 1 - s), s);
}

// DecimalLength at every change of length.
static_assert([] {
  for (int n = 1; n < 20; ++n) {
    if (DecimalLength(PowerOfTen(n) - 1) != n || DecimalLength(PowerOfTen(n)) != n + 1) return false;
  }
  return DecimalLength(0) == 1 && DecimalLength(~std::uint64_t{0}) == 20;
}());

}  // namespace

SevenDigits SevenDigitsOf(float value) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  const auto biased = static_cast<int>((bits >> 23) & 0xFF);
  std::uint32_t m = bits & 0x7FFFFF;
  int k = -149;  // subnormal: m × 2^-149
  if (biased != 0) {
    m |= 0x800000;
    k = biased - 150;
  } else if (m == 0) {
    return {};
  }
  // 2^b <= |value| < 2^(b+1); p = floor(b × log10 2) (78913 / 2^18 is close
  // enough to log10 2 for every b of a float), so 10^p <= |value| < 10^(p+2).
  const int b = std::bit_width(m) - 1 + k;
  int p = (b * 78913) >> 18;
  // Round at the 7th digit: with t = floor(2 |value| / 10^(p-6)),
  // floor(|value| / 10^(p-6) + 1/2) = floor((t + 1) / 2).
  std::uint32_t twice = TwiceScaled(m, k, p - 6);
  if (twice >= 20'000'000) {  // |value| >= 10^(p+1)
    twice /= 10;
    ++p;
  }
  std::uint32_t significand = (twice + 1) / 2;
  if (significand == 10'000'000) {  // 9999999.5 and above carry into the next power
    significand = 1'000'000;
    ++p;
  }
  return {(bits >> 31) != 0, significand, p};
}

}  // namespace errscope
