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
// its own by the lower bits, 12 at a time for double (4 passes over 48 bits,
// a fifth fewer steps than 6 passes of 8, measured on 10^7 errors), 8 for
// float.  A shorter series is sorted by all its bits 8 at a time.  Every pass
// is stable, so the result is that of one least-significant-digit radix sort
// over the whole keys.
constexpr unsigned TopBits = 16;
constexpr unsigned ShortSeriesDigitBits = 8;
template <typename T>
constexpr unsigned BucketDigitBits = sizeof(T) == 8 ? 12 : 8;
constexpr std::size_t SmallSeries = 256;
constexpr std::size_t TopPassFrom = std::size_t{1} << TopBits;
constexpr std::size_t ParallelFrom = std::size_t{1} << 18;
// The chunks of a parallel top pass: each keeps a count of every top digit
// (256 KB), and the pass moves the series once through memory, which a few
// threads fill; the buckets afterwards take every thread.
constexpr std::size_t TopPassChunks = 4;

template <typename T>
constexpr unsigned KeyBits = sizeof(T) * 8;

template <typename T>
void ComparisonSort(T* values, std::size_t n) {
  std::sort(values, values + n, [](T a, T b) { return TotalOrderLess(a, b); });
}

// Sorts values[0, n) by the lowest LowBits bits of their keys (the others
// being equal, or LowBits all of them), DigitBits at a time, with other[0, n)
// as the second buffer; returns the buffer that holds the result.  A digit
// that every value shares is skipped.
template <typename T, unsigned LowBits, unsigned DigitBits>
T* SortByLowBits(T* values, T* other, std::size_t n) {
  if (n < SmallSeries) {
    ComparisonSort(values, n);
    return values;
  }
  constexpr unsigned Digits = (LowBits + DigitBits - 1) / DigitBits;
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

// Sorts the top pass's buckets first .. last − 1 (bucket b holding count[b]
// values from scratch[start]) by their lower bits into `values`.
template <typename T>
void SortBuckets(std::span<T> values, std::span<T> scratch, const std::size_t* count, std::size_t first,
                 std::size_t last, std::size_t start) {
  constexpr unsigned LowBits = KeyBits<T> - TopBits;
  for (std::size_t b = first; b < last; start += count[b], ++b) {
    if (count[b] == 0) continue;
    T* bucket = scratch.data() + start;
    const T* sorted = SortByLowBits<T, LowBits, BucketDigitBits<T>>(bucket, values.data() + start, count[b]);
    if (sorted == bucket) std::memcpy(values.data() + start, bucket, count[b] * sizeof(T));
  }
}

// The top pass on one thread.
template <typename T>
void SerialRadixSort(std::span<T> values, std::span<T> scratch) {
  constexpr unsigned LowBits = KeyBits<T> - TopBits;
  // count[b] becomes the start of bucket b in scratch, next[b] the place of its next value.
  std::vector<std::size_t> count(TopPassFrom, 0), next(TopPassFrom);
  for (const T v : values) ++count[TotalOrderKey(v) >> LowBits];
  std::size_t offset = 0;
  for (std::size_t b = 0; b < TopPassFrom; ++b) next[b] = std::exchange(offset, offset + count[b]);
  for (const T v : values) scratch[next[TotalOrderKey(v) >> LowBits]++] = v;
  SortBuckets(values, scratch, count.data(), 0, TopPassFrom, 0);
}

// The top pass in chunks, each on its own thread: each chunk's digits counted
// (in 32 bits: below 2^32 values), then, bucket by bucket, the chunks given
// their places in chunk order, then each chunk's values moved to its places,
// in index order; the buckets are then sorted in groups of about a quarter
// of a thread's share.
template <typename T>
void ParallelRadixSort(std::span<T> values, std::span<T> scratch, const ParallelFor& parallel) {
  constexpr unsigned LowBits = KeyBits<T> - TopBits;
  const std::size_t n = values.size();
  const std::size_t chunks = std::min<std::size_t>({parallel.width(), TopPassChunks, n / TopPassFrom});
  const auto chunkStart = [&](std::size_t c) { return n / chunks * c + std::min(c, n % chunks); };
  std::vector<std::uint32_t> places(chunks * TopPassFrom, 0);  // chunk c's counts, then places, from c·TopPassFrom
  parallel.run(chunks, [&](std::size_t c) {
    std::uint32_t* count = places.data() + c * TopPassFrom;
    for (std::size_t i = chunkStart(c); i < chunkStart(c + 1); ++i) ++count[TotalOrderKey(values[i]) >> LowBits];
  });
  std::vector<std::size_t> count(TopPassFrom);
  std::size_t offset = 0;
  for (std::size_t b = 0; b < TopPassFrom; ++b) {
    const std::size_t start = offset;
    for (std::size_t c = 0; c < chunks; ++c)
      offset += std::exchange(places[c * TopPassFrom + b], static_cast<std::uint32_t>(offset - start));
    count[b] = offset - start;
  }
  std::vector<std::size_t> bucketStart(TopPassFrom + 1, 0);
  for (std::size_t b = 0; b < TopPassFrom; ++b) bucketStart[b + 1] = bucketStart[b] + count[b];
  parallel.run(chunks, [&](std::size_t c) {
    std::uint32_t* next = places.data() + c * TopPassFrom;  // places within each bucket
    for (std::size_t i = chunkStart(c); i < chunkStart(c + 1); ++i) {
      const T v = values[i];
      const std::size_t b = TotalOrderKey(v) >> LowBits;
      scratch[bucketStart[b] + next[b]++] = v;
    }
  });
  std::vector<std::size_t> groupStart{0};  // the first bucket of each group
  const std::size_t share = std::max<std::size_t>(n / (4 * parallel.width()), TopPassFrom);
  for (std::size_t b = 0; b < TopPassFrom; ++b)
    if (bucketStart[b + 1] - bucketStart[groupStart.back()] >= share) groupStart.push_back(b + 1);
  if (groupStart.back() != TopPassFrom) groupStart.push_back(TopPassFrom);
  parallel.run(groupStart.size() - 1, [&](std::size_t g) {
    SortBuckets(values, scratch, count.data(), groupStart[g], groupStart[g + 1], bucketStart[groupStart[g]]);
  });
}

template <typename T>
void RadixSort(std::span<T> values, std::span<T> scratch, const ParallelFor& parallel) {
  const std::size_t n = values.size();
  if (n < TopPassFrom) {
    const T* sorted = SortByLowBits<T, KeyBits<T>, ShortSeriesDigitBits>(values.data(), scratch.data(), n);
    if (sorted != values.data()) std::memcpy(values.data(), sorted, n * sizeof(T));
    return;
  }
  // Every chunk, and every offset within a bucket, fits in 32 bits below 2^32 values.
  if (parallel && n >= ParallelFrom && n < (std::size_t{1} << 32))
    ParallelRadixSort(values, scratch, parallel);
  else
    SerialRadixSort(values, scratch);
}

}  // namespace

template <typename T>
void SortByTotalOrder(std::span<T> values, std::span<T> scratch, const ParallelFor& parallel) {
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
  RadixSort(values, scratch, parallel);
}

template void SortByTotalOrder<float>(std::span<float>, std::span<float>, const ParallelFor&);
template void SortByTotalOrder<double>(std::span<double>, std::span<double>, const ParallelFor&);

}  // namespace errscope
