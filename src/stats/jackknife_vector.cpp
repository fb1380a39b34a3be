// The jackknife's shared-prefix passes, 56 at a time in seven AVX2 registers
// of 8 single-precision lanes.  Only the functions marked ERRSCOPE_AVX2 use
// AVX2 and FMA, and only after VectorPassesSupported() has found them; the
// rest of the program is built for the baseline processor.
//
// Lane k of a group of passes leaves out values[first + k]: all lanes start
// from the sums of values[0 .. first − 1] and add values[first ..], with the
// left-out value replaced by +0 in its own lane.  The sums start at +0 and
// never become −0 (a sum is −0 only when both terms are), so adding +0 is
// the same as skipping.
//
// S1 + e: the extended step rounds the exact sum of two singles to 64 bits,
// then to 24; rounding twice is harmless when the wider format has at least
// 2·24 + 2 bits, so one single-precision addition gives the same bits.
//
// S2 + e·e as a fused multiply-add is not always the extended step.  Let
// a = S2 ≥ 0, b = e² (exact, at most 48 bits) and x = a + b, T the exponent
// of x.  The extended step rounds x to 64 bits, then to 24; the fused one
// rounds x once.  Both roundings are monotone and every midpoint between
// neighbouring singles is a 64-bit number, so they differ only when x is not
// a 64-bit number and rounds to such a midpoint M ≠ x, within 2^(T−64) of it.
// - When a's lowest bits lie below T − 63: a has 24 bits, so its exponent is
//   at most T − 41 and b > 2^39·a.  These are the guarded steps.
// - When b's lowest bits lie below T − 63: b has 48 bits, so b < 2^(T−16)
//   and a ≥ 2^(T−1).  Then a and M are multiples of 2^(T−24), and with
//   e = m·2^γ (m < 2^24 whole) x lies within 2^(T−64) of M only if
//   0 < |m² − K·2^s| ≤ 2^(s−40) for a whole K ≥ 1, s = T − 24 − 2γ in
//   40..47.  No m < 2^24 has such a square (the tests search them all); for
//   a result below the normal range the bound is tighter still.
// So a fused step differs only where S2 < 2^-39·e².  A pass's S2 is at least
// every rounded square it has added (the roundings are monotone and the terms
// not negative), hence at least the second largest rounded square before the
// step: every pass but one holds the largest.  Where e² reaches 2^39 times
// that bound, the square is added by the scalar step in every lane.  When
// every non-zero value is at least 2^-63, every square is 0 or normal, and
// each guarded step after the first two non-zero values multiplies the
// product of the two largest squares by at least 2^39: at most 15 steps of a
// series are guarded.
#include <immintrin.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>

#include "stats/jackknife_passes.h"

#define ERRSCOPE_AVX2 __attribute__((target("avx2,fma")))

namespace errscope::jackknife {

namespace {

constexpr std::size_t Lanes = 8;      // singles per AVX2 register
// Registers per group: each pass's sums are a chain of dependent additions,
// so only independent passes keep the adder busy.  Seven registers of sums
// and seven of squares, with the value added, take 15 of the 16 AVX2
// registers: on a 5,460-value series a third faster than four.
constexpr std::size_t Registers = 7;
constexpr std::size_t GroupWidth = Lanes * Registers;

// Passes first .. first + GroupWidth − 1; lane k of register r is pass first + r·Lanes + k.
struct Group {
  __m256 sum[Registers];
  __m256 sumOfSquares[Registers];
  __m256i pass[Registers];
};

ERRSCOPE_AVX2 void StartGroup(Group& g, std::size_t first, SeriesSums<float> start) {
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  for (std::size_t r = 0; r < Registers; ++r) {
    g.sum[r] = _mm256_set1_ps(start.sum);
    g.sumOfSquares[r] = _mm256_set1_ps(start.sumOfSquares);
    g.pass[r] = _mm256_add_epi32(lane, _mm256_set1_epi32(static_cast<int>(first + r * Lanes)));
  }
}

// S2 + x·x by the extended step, lane by lane.
ERRSCOPE_AVX2 void ScalarSquares(Group& g, const __m256 (&x)[Registers]) {
  alignas(32) float sumOfSquares[Lanes];
  alignas(32) float value[Lanes];
  for (std::size_t r = 0; r < Registers; ++r) {
    _mm256_store_ps(sumOfSquares, g.sumOfSquares[r]);
    _mm256_store_ps(value, x[r]);
    for (std::size_t k = 0; k < Lanes; ++k) sumOfSquares[k] = AddSquare(sumOfSquares[k], value[k]);
    g.sumOfSquares[r] = _mm256_load_ps(sumOfSquares);
  }
}

// Adds x (one register of lane values each) to every pass.
ERRSCOPE_AVX2 inline void AddStep(Group& g, const __m256 (&x)[Registers], bool guarded) {
  for (std::size_t r = 0; r < Registers; ++r) g.sum[r] = _mm256_add_ps(g.sum[r], x[r]);
  if (guarded) {
    ScalarSquares(g, x);
    return;
  }
  for (std::size_t r = 0; r < Registers; ++r) g.sumOfSquares[r] = _mm256_fmadd_ps(x[r], x[r], g.sumOfSquares[r]);
}

// Step i within the group's own passes: the pass that leaves values[i] out adds +0.
ERRSCOPE_AVX2 void DiagonalStep(Group& g, float e, std::size_t i, bool guarded) {
  const __m256 value = _mm256_set1_ps(e);
  const __m256i at = _mm256_set1_epi32(static_cast<int>(i));
  __m256 x[Registers];
  for (std::size_t r = 0; r < Registers; ++r)
    x[r] = _mm256_andnot_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(g.pass[r], at)), value);
  AddStep(g, x, guarded);
}

ERRSCOPE_AVX2 void GuardedStep(Group& g, float e) {
  __m256 x[Registers];
  for (std::size_t r = 0; r < Registers; ++r) x[r] = _mm256_set1_ps(e);
  AddStep(g, x, true);
}

// Steps from .. to − 1, past the group's own passes and unguarded: the hot loop.
// The loops over the registers are unrolled so that the fourteen sums stay in registers.
ERRSCOPE_AVX2 void PlainSteps(Group& g, const float* values, std::size_t from, std::size_t to) {
  __m256 sum[Registers], sumOfSquares[Registers];
#pragma GCC unroll 8
  for (std::size_t r = 0; r < Registers; ++r) {
    sum[r] = g.sum[r];
    sumOfSquares[r] = g.sumOfSquares[r];
  }
  for (std::size_t i = from; i < to; ++i) {
    const __m256 e = _mm256_broadcast_ss(values + i);
#pragma GCC unroll 8
    for (std::size_t r = 0; r < Registers; ++r) {
      sum[r] = _mm256_add_ps(sum[r], e);
      sumOfSquares[r] = _mm256_fmadd_ps(e, e, sumOfSquares[r]);
    }
  }
#pragma GCC unroll 8
  for (std::size_t r = 0; r < Registers; ++r) {
    g.sum[r] = sum[r];
    g.sumOfSquares[r] = sumOfSquares[r];
  }
}

// Writes the group's passes below values.size(); false when one is not finite.
ERRSCOPE_AVX2 bool StoreGroup(const Group& g, std::size_t first, std::span<SeriesSums<float>> out) {
  alignas(32) float sum[Lanes];
  alignas(32) float sumOfSquares[Lanes];
  for (std::size_t r = 0; r < Registers; ++r) {
    _mm256_store_ps(sum, g.sum[r]);
    _mm256_store_ps(sumOfSquares, g.sumOfSquares[r]);
    for (std::size_t k = 0; k < Lanes && first + r * Lanes + k < out.size(); ++k) {
      if (!std::isfinite(sum[k]) || !std::isfinite(sumOfSquares[k])) return false;
      out[first + r * Lanes + k] = {sum[k], sumOfSquares[k]};
    }
  }
  return true;
}

// The passes first .. first + GroupWidth − 1, from `start`, the sums of values[0 .. first − 1].
ERRSCOPE_AVX2 bool GroupPasses(std::span<const float> values, std::size_t first, SeriesSums<float> start,
                               std::span<const std::size_t> guarded, std::span<SeriesSums<float>> out) {
  Group g;
  StartGroup(g, first, start);
  const std::size_t n = values.size();
  auto nextGuarded = std::lower_bound(guarded.begin(), guarded.end(), first);
  const std::size_t ownEnd = std::min(first + GroupWidth, n);
  for (std::size_t i = first; i < ownEnd; ++i) {
    const bool isGuarded = nextGuarded != guarded.end() && *nextGuarded == i;
    if (isGuarded) ++nextGuarded;
    DiagonalStep(g, values[i], i, isGuarded);
  }
  std::size_t i = ownEnd;
  for (; nextGuarded != guarded.end(); ++nextGuarded) {
    PlainSteps(g, values.data(), i, *nextGuarded);
    GuardedStep(g, values[*nextGuarded]);
    i = *nextGuarded + 1;
  }
  PlainSteps(g, values.data(), i, n);
  return StoreGroup(g, first, out);
}

}  // namespace

bool VectorPassesSupported() {
  static const bool supported = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  return supported;
}

std::vector<std::size_t> GuardedSquareSteps(std::span<const float> values) {
  std::vector<std::size_t> steps;
  float largest = 0, second = 0;  // the two largest rounded squares so far
  for (std::size_t i = 0; i < values.size(); ++i) {
    const float e = values[i];
    const float square = e * e;
    // Not "square < bound", so that a square or a value that is not finite is guarded too.
    if (e != 0 && !(square < 0x1p39f * second)) steps.push_back(i);
    if (square > largest) {
      second = largest;
      largest = square;
    } else if (square > second) {
      second = square;
    }
  }
  return steps;
}

bool HasTinyValue(std::span<const float> values) {
  return std::any_of(values.begin(), values.end(), [](float e) { return e != 0 && std::fabs(e) < 0x1p-63f; });
}

bool VectorPassSums(std::span<const float> values, std::span<SeriesSums<float>> out, SquareGuard guard,
                    const ParallelFor& parallel) {
  // The lanes number their passes in 32 bits.
  const bool fits = values.size() <= std::numeric_limits<std::int32_t>::max() - GroupWidth;
  if (!VectorPassesSupported() || !fits || (guard == SquareGuard::On && HasTinyValue(values)))
    return SharedPrefixPassSums(values, out, parallel);
  const std::vector<std::size_t> guarded =
      guard == SquareGuard::On ? GuardedSquareSteps(values) : std::vector<std::size_t>{};
  const std::size_t groups = (values.size() + GroupWidth - 1) / GroupWidth;
  if (parallel && groups >= 2) {
    // Each group from the sums of the values before it, summed once in order.
    std::vector<SeriesSums<float>> starts(groups);
    try {
      for (std::size_t g = 1; g < groups; ++g) {
        starts[g] = starts[g - 1];
        for (std::size_t i = (g - 1) * GroupWidth; i < g * GroupWidth; ++i) starts[g].add(values[i]);
      }
    } catch (const FatalError&) {
      return false;
    }
    std::atomic<bool> failed = false;
    parallel.run(groups, [&](std::size_t g) {
      try {
        if (!GroupPasses(values, g * GroupWidth, starts[g], guarded, out)) failed = true;
      } catch (const FatalError&) {  // a scalar step overflowed
        failed = true;
      }
    });
    return !failed;
  }
  try {
    SeriesSums<float> prefix;  // the sums of values[0 .. first − 1]
    for (std::size_t first = 0; first < values.size(); first += GroupWidth) {
      for (std::size_t i = first >= GroupWidth ? first - GroupWidth : 0; i < first; ++i) prefix.add(values[i]);
      if (!GroupPasses(values, first, prefix, guarded, out)) return false;
    }
    return true;
  } catch (const FatalError&) {  // a scalar step overflowed
    return false;
  }
}

}  // namespace errscope::jackknife
