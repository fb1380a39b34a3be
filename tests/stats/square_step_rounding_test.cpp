// Where the fused multiply-add S2 + e·e rounds differently from the
// extended step (round to 64 bits, then to single), which the jackknife's
// vector passes must avoid: brute force over small binary formats in exact
// integer arithmetic, an exhaustive search for single precision, and the
// known differences on the hardware.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <string>

#include "core/arith.h"

namespace errscope {
namespace {

__extension__ typedef unsigned __int128 Wide;

int BitLength(Wide x) {
  const auto high = static_cast<std::uint64_t>(x >> 64), low = static_cast<std::uint64_t>(x);
  return high != 0 ? 128 - __builtin_clzll(high) : low != 0 ? 64 - __builtin_clzll(low) : 0;
}

// X·2^scale rounded to nearest, ties to even, on the grid of `digits`
// significant bits, never finer than 2^lowestQuantum (the subnormal range);
// the result is again a multiple of 2^scale.
Wide Round(Wide x, int scale, int digits, int lowestQuantum) {
  if (x == 0) return 0;
  const int quantum = std::max(BitLength(x) - 1 + scale - digits + 1, lowestQuantum);
  const int shift = quantum - scale;
  if (shift <= 0) return x;
  const Wide kept = x >> shift, dropped = x & ((Wide{1} << shift) - 1), half = Wide{1} << (shift - 1);
  const bool up = dropped > half || (dropped == half && (kept & 1) != 0);
  return (kept + (up ? 1 : 0)) << shift;
}

// m² lies within 2^(s − (q − p)) of a non-zero multiple of 2^s, without
// being one, for some s in q − p .. 2p: the only way a square m²·2^(2γ) that
// is small next to S2 can move the q-bit rounding of S2 + e² onto a midpoint
// between p-bit numbers (see jackknife_vector.cpp).
bool SquareNearPowerMultiple(std::uint64_t m, int p, int q) {
  const std::uint64_t square = m * m;
  for (int s = q - p; s <= 2 * p && s < 64; ++s) {
    const std::uint64_t multiple = std::uint64_t{1} << s, below = square & (multiple - 1);
    const std::uint64_t tolerance = std::uint64_t{1} << (s - (q - p));
    if (below == 0) continue;
    if ((below <= tolerance && square >= multiple) || multiple - below <= tolerance) return true;
  }
  return false;
}

struct ToyCount {
  long differences = 0;   // fused ≠ extended
  long guarded = 0;       // ... with RN(e²) ≥ 2^(q−p−1)·S2: the guard takes the step
  long nearMultiple = 0;  // ... unguarded, with SquareNearPowerMultiple(m)
  long unexplained = 0;   // ... neither: the argument would be wrong
};

// Every S2 = a ≥ 0 and e = m (m < 2^p) of a p-bit format whose extended
// format has q bits, over every exponent of a where the two can interact
// (outside that window one term is a rounding error of the other and the
// results repeat); with a lowest quantum, a and the results obey the
// subnormal range.  Shifting e's exponent only shifts the picture.
ToyCount CompareSquareSteps(int p, int q, std::optional<int> lowestQuantum = {}) {
  const int none = -100000, floor = lowestQuantum.value_or(none);
  const int lowest = -(q + 2 * p + 4), highest = 2 * p + q + 4;
  const int scale = std::min(lowest, lowestQuantum.value_or(lowest));
  const Wide guardFactor = Wide{1} << (q - p - 1);
  ToyCount count;
  for (std::uint64_t m = 1; m < (std::uint64_t{1} << p); ++m) {
    const bool near = SquareNearPowerMultiple(m, p, q);
    const Wide b = Wide{m * m} << (0 - scale);
    const Wide roundedSquare = Round(b, scale, p, floor);
    for (int exponent = std::max(lowest, lowestQuantum.value_or(lowest)); exponent <= highest; ++exponent) {
      // Normal significands, and at the lowest quantum the subnormal ones too.
      const bool subnormals = lowestQuantum && exponent == *lowestQuantum;
      for (std::uint64_t s = subnormals ? 1 : std::uint64_t{1} << (p - 1); s < (std::uint64_t{1} << p); ++s) {
        const Wide a = Wide{s} << (exponent - scale);
        const Wide fused = Round(a + b, scale, p, floor);
        const Wide extended = Round(Round(a + b, scale, q, none), scale, p, floor);
        if (fused == extended) continue;
        ++count.differences;
        if (roundedSquare >= a * guardFactor)
          ++count.guarded;
        else if (near)
          ++count.nearMultiple;
        else
          ++count.unexplained;
      }
    }
  }
  return count;
}

// For p-bit formats with q-bit extended formats, 2p + 1 ≤ q ≤ 3p (single
// and extended: p = 24, q = 64 = 3p − 8): every difference is a guarded step
// or comes from a square near a multiple of a power of two; the guard is
// needed in every format, and in some formats such squares do make
// unguarded differences, so that case must be ruled out for singles.
TEST(FusedSquareStep, ToyFormatsDifferOnlyWhereGuardedOrAtSquaresNearPowerMultiples) {
  long unguardedDifferences = 0;
  for (int p = 3; p <= 8; ++p) {
    for (int q = 2 * p + 1; q <= 3 * p; ++q) {
      SCOPED_TRACE("p = " + std::to_string(p) + ", q = " + std::to_string(q));
      const ToyCount count = CompareSquareSteps(p, q);
      EXPECT_EQ(count.unexplained, 0);
      EXPECT_GT(count.guarded, 0);
      unguardedDifferences += count.nearMultiple;
    }
  }
  EXPECT_GT(unguardedDifferences, 0);
}

// The same with results in the subnormal range, for every place of the
// lowest quantum relative to e².
TEST(FusedSquareStep, ToyFormatsWithSubnormalsDifferOnlyWhereGuardedOrAtSquaresNearPowerMultiples) {
  for (int p = 3; p <= 5; ++p) {
    for (int q = 2 * p + 1; q <= 3 * p; ++q) {
      for (int floor = -(q + 2 * p + 4); floor <= 0; ++floor) {
        SCOPED_TRACE("p = " + std::to_string(p) + ", q = " + std::to_string(q) + ", lowest quantum 2^" +
                     std::to_string(floor));
        EXPECT_EQ(CompareSquareSteps(p, q, floor).unexplained, 0);
      }
    }
  }
}

// Single precision with the 64-bit extended format: no 24-bit significand
// has a square near a multiple of a power of two, so only guarded steps can
// differ.
TEST(FusedSquareStep, NoSingleSignificandHasASquareNearAPowerMultiple) {
  std::uint64_t found = 0;
  for (std::uint64_t m = 1; m < (std::uint64_t{1} << 24); ++m)
    if (SquareNearPowerMultiple(m, 24, 64)) ++found;
  EXPECT_EQ(found, 0u);
}

float ExtendedStep(float s, float e) { return Store(Ext{s} + Ext{e} * e); }

// The differences the guard exists for, on this processor: a tiny S2 below
// a square that is a midpoint, or next to one, between two singles.
TEST(FusedSquareStep, DiffersFromTheExtendedStepBelowTwoToTheMinus39) {
  struct Case {
    float s2, e, extended, fused;
  };
  const Case cases[] = {
      {0x1.f00004p-42f, 0x1.c2aee2p+0f, 0x1.8cb5a4p+1f, 0x1.8cb5a6p+1f},
      {0x1.197998p-42f, 4097.0f, 0x1.002p+24f, 0x1.002002p+24f},  // 4097² = 2^24 + 8193, a midpoint
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.e));
    EXPECT_EQ(ExtendedStep(c.s2, c.e), c.extended);
    EXPECT_EQ(std::fma(c.e, c.e, c.s2), c.fused);
  }
}

// On the hardware, over S2 from far below to far above e²: the fused step
// differs only where e² > 2^39·S2.
TEST(FusedSquareStep, SampledDifferencesAllLieBeyondTheGuardBound) {
  std::mt19937 random(11);
  std::uniform_int_distribution<std::uint32_t> significand(0, (1u << 23) - 1);
  std::uniform_int_distribution<int> offset(-70, 30);
  long differences = 0;
  for (int k = 0; k < 1'000'000; ++k) {
    // Significands with short tails, so that squares near midpoints are frequent.
    const std::uint32_t bits = significand(random) & ~((1u << (k % 20)) - 1);
    const float e = std::ldexp(1.0f + static_cast<float>(bits) * 0x1p-23f, k % 7);
    const float s2 =
        std::ldexp(1.0f + static_cast<float>(significand(random)) * 0x1p-23f, 2 * (k % 7) + offset(random));
    if (ExtendedStep(s2, e) == std::fma(e, e, s2)) continue;
    ++differences;
    ASSERT_GT(Ext{e} * e, std::ldexp(Ext{s2}, 39)) << "e = " << e << ", S2 = " << s2;
  }
  EXPECT_GT(differences, 0);
}

}  // namespace
}  // namespace errscope
