#pragma once
// Sorting a series ascending in a total order, so that the result does not
// depend on the algorithm: IEEE 754's totalOrder, the order of the bit
// patterns read as sign and magnitude.  It puts −0 before +0 (the percent
// error of a zero error on a negative standard is −0) and orders NaNs by sign
// and payload; values that compare equal in it have the same bits, so any
// correct sort, stable or not, serial or parallel, gives the same array.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

#include "core/parallel_for.h"

namespace errscope {

// The bit pattern of a float or double as an unsigned key whose order is
// totalOrder: a negative value's bits all flipped (a larger magnitude comes
// first), a positive value's sign bit set (after every negative one).
// Defined here, as TotalOrderLess, so that a comparison sort inlines it.
template <typename T>
auto TotalOrderKey(T value) {
  static_assert(std::is_same_v<T, float> || std::is_same_v<T, double>);
  using Bits = std::conditional_t<sizeof(T) == 8, std::uint64_t, std::uint32_t>;
  constexpr unsigned Width = sizeof(T) * 8;
  const Bits bits = std::bit_cast<Bits>(value);
  const Bits negative = static_cast<Bits>(Bits{0} - (bits >> (Width - 1)));  // all ones for a negative value
  return static_cast<Bits>(bits ^ (negative | (Bits{1} << (Width - 1))));
}

// a before b in IEEE 754 totalOrder: −NaN < −∞ < … < −0 < +0 < … < +∞ < +NaN.
template <typename T>
bool TotalOrderLess(T a, T b) {
  return TotalOrderKey(a) < TotalOrderKey(b);
}

// Sorts `values` ascending in totalOrder by a radix sort on the bit
// patterns: from 2^16 values one pass distributes them by the top 16 bits,
// then each bucket is sorted by a least-significant-digit radix sort on the
// lower bits (4 passes of 12 bits for double, 2 of 8 for float; a digit that
// all values share is skipped), inside the cache for all but crowded values.
// Below 2^16 values the same sort on all the bits; below 256, std::sort in
// totalOrder.  `scratch` is working space of at least values.size()
// elements; when it is empty the sort allocates its own.  On 10^7 errors it
// takes a sixth of the time of std::sort.
//
// On `parallel`, from 2^18 values: the first pass cut into a few chunks,
// each chunk's digits counted on its own thread and its values placed after
// those of the chunks before it, then the buckets sorted on any thread.  Every pass stays stable, so the array is the one the serial
// sort gives (and, in the total order, the only sorted one).
template <typename T>
void SortByTotalOrder(std::span<T> values, std::span<T> scratch = {}, const ParallelFor& parallel = {});

}  // namespace errscope
