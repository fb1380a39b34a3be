#include "stats/total_order_sort.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "core/contract.h"

namespace errscope {

namespace {

// A series of at least 2^16 values is distributed first by the top 16 bits
// of the keys (sign, exponent and the leading significand bits): one read
// and one write of the whole series.  Each bucket, small enough to stay in
// the cache unless the values crowd into one narrow range, is then sorted on
// its own by the lower bits, 8 at a time.  A shorter series is sorted by all
// its bits 8 at a time.  Every pass is stable, so the result is that of one
// least-significant-digit radix sort over the whole keys.
constexpr unsigned TopBits = 16;
constexpr unsigned DigitBits = 8;
constexpr std::size_t SmallSeries = 256;
constexpr std::size_t TopPassFrom = std::size_t{1} << TopBits;

template <typename T>
constexpr unsigned KeyBits = sizeof(T) * 8;

template <typename T>
void ComparisonSort(T* values, std::size_t n) {
  std::sort(values, values + n, [](T a, T b) { return TotalOrderLess(a, b); });
}

// Sorts values[0, n) by the lowest LowBits bits of their keys (the others
// being equal, or LowBits all of them), with other[0, n) as the second
// buffer; returns the buffer that holds the result.  A digit that every
// value shares is skipped.
template <typename T, unsigned LowBits>
T* SortByLowBits(T* values, T* other, std::size_t n) {
  if (n < SmallSeries) {
    ComparisonSort(values, n);
    return values;
  }
  constexpr unsigned Digits = LowBits / DigitBits;
  constexpr std::size_t Buckets = std::size_t{1} << DigitBits;
  std::array<std::array<std::size_t, Buckets>, Digits> counts{};
  for (std::size_t i = 0; i < n; ++i) {
    const auto key = TotalOrderKey(values[i]);
    for (unsigned d = 0; d < Digits; ++d) ++counts[d][(key >> (d * DigitBits)) & (Buckets - 1)];
  }
  T* from = values;
  T* to = other;
  for (unsigned d = 0; d < Digits; ++d) {
    std::array<std::size_t, Buckets>& count = counts[d];
    if (std::find(count.begin(), count.end(), n) != count.end()) continue;
    std::size_t offset = 0;
    for (std::size_t& c : count) offset += std::exchange(c, offset);
    const unsigned shift = d * DigitBits;
    for (std::size_t i = 0; i < n; ++i) {
      const T v = from[i];
      to[count[(TotalOrderKey(v) >> shift) & (Buckets - 1)]++] = v;
    }
    std::swap(from, to);
  }
  return from;
}

template <typename T>
void RadixSort(std::span<T> values, std::span<T> scratch) {
  constexpr unsigned LowBits = KeyBits<T> - TopBits;
  const std::size_t n = values.size();
  if (n < TopPassFrom) {
    const T* sorted = SortByLowBits<T, KeyBits<T>>(values.data(), scratch.data(), n);
    if (sorted != values.data()) std::memcpy(values.data(), sorted, n * sizeof(T));
    return;
  }
  // count[b] becomes the start of bucket b in scratch, next[b] the place of its next value.
  std::vector<std::size_t> count(TopPassFrom, 0), next(TopPassFrom);
  for (const T v : values) ++count[TotalOrderKey(v) >> LowBits];
  std::size_t offset = 0;
  for (std::size_t b = 0; b < TopPassFrom; ++b) next[b] = std::exchange(offset, offset + count[b]);
  for (const T v : values) scratch[next[TotalOrderKey(v) >> LowBits]++] = v;
  std::size_t start = 0;
  for (std::size_t b = 0; b < TopPassFrom; start += count[b], ++b) {
    if (count[b] == 0) continue;
    T* bucket = scratch.data() + start;
    const T* sorted = SortByLowBits<T, LowBits>(bucket, values.data() + start, count[b]);
    if (sorted == bucket) std::memcpy(values.data() + start, bucket, count[b] * sizeof(T));
  }
}

}  // namespace

template <typename T>
void SortByTotalOrder(std::span<T> values, std::span<T> scratch) {
  if (values.size() < SmallSeries) {
    ComparisonSort(values.data(), values.size());
    return;
  }
  std::vector<T> own;
  if (scratch.empty()) {
    own.resize(values.size());
    scratch = own;
  }
  ERRSCOPE_EXPECTS(scratch.size() >= values.size());
  RadixSort(values, scratch);
}

template void SortByTotalOrder<float>(std::span<float>, std::span<float>);
template void SortByTotalOrder<double>(std::span<double>, std::span<double>);

}  // namespace errscope
