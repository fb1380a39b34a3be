#include "stats/minus_one_slopes.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

#include "core/arith.h"
#include "core/uninitialised_allocator.h"
#include "stats/counting_merge_sort.h"

namespace errscope {
namespace {

// x + y exactly as a rounded sum and its error (Knuth's TwoSum), in F.
template <typename F>
struct ExactSum {
  F high, low;
};

template <typename F>
ExactSum<F> TwoSum(F a, F b) {
  const F sum = a + b, bVirtual = sum - a, aVirtual = sum - bVirtual;
  return {sum, (a - aVirtual) + (b - bVirtual)};
}

template <typename F>
bool SumLess(const ExactSum<F>& a, const ExactSum<F>& b) {
  return a.high < b.high || (a.high == b.high && a.low < b.low);
}

// A visitor for each part of a parallel merge sort that sees nothing.
struct NoVisitors {
  NoVisit none;
  NoVisit& operator()(std::size_t) { return none; }
};

// A sum rounded to double as a whole number in the order of the doubles
// (−0 is +0 by then), and the point's place in the order of (x, y).
struct __attribute__((packed, aligned(4))) SumKey {
  std::uint64_t key;
  std::uint32_t place;
};
static_assert(sizeof(SumKey) == 12);

bool SamePoint(const SlopePoint& a, const SlopePoint& b) { return a.x == b.x && a.y == b.y; }

std::uint64_t OrderedBits(double v) {
  const auto bits = std::bit_cast<std::uint64_t>(v + 0.0);
  return bits >> 63 ? ~bits : bits | (std::uint64_t{1} << 63);
}

// Within one run of equal rounded sums, in the order of (x, y): the pairs
// whose exact sums fall (below), those whose sums are equal (equal), and
// the identical points among the latter (identical).
struct RunCounts {
  std::int64_t below = 0, equal = 0, identical = 0;
};

RunCounts SettleRun(std::span<const SlopePoint> points, const SumKey* run, std::size_t length) {
  RunCounts c;
  const auto point = [&](std::size_t i) -> const SlopePoint& { return points[run[i].place]; };
  // Identical points are neighbours in the order of (x, y), and so here:
  // each run of t of them is t(t − 1)/2 pairs.
  for (std::size_t start = 0, i = 1; i <= length; ++i) {
    if (i < length && SamePoint(point(i), point(start))) continue;
    const auto t = static_cast<std::int64_t>(i - start);
    c.identical += t * (t - 1) / 2;
    start = i;
  }
  // The rounding errors in the order of (x, y): their inversions are the
  // sums below, their ties the sums equal.  Most runs are short: counted
  // by insertion in place, the long ones by the merge sort.
  constexpr std::size_t Short = 32;
  double shortErrors[Short];
  std::vector<double> longErrors, buffer;
  double* errors = shortErrors;
  if (length > Short) {
    longErrors.resize(length);
    errors = longErrors.data();
  }
  for (std::size_t i = 0; i < length; ++i) errors[i] = TwoSum(point(i).x, point(i).y).low;
  if (length <= Short) {
    for (std::size_t i = 1; i < length; ++i) {
      const double e = errors[i];
      std::size_t j = i;
      while (j > 0 && e < errors[j - 1]) errors[j] = errors[j - 1], --j;
      errors[j] = e;
      c.below += static_cast<std::int64_t>(i - j);
    }
  } else {
    NoVisit none;
    c.below = CountingMergeSort(longErrors, buffer, [](double a, double b) { return a < b; }, none);
  }
  for (std::size_t start = 0, i = 1; i <= length; ++i) {
    if (i < length && errors[i] == errors[start]) continue;
    const auto t = static_cast<std::int64_t>(i - start);
    c.equal += t * (t - 1) / 2;
    start = i;
  }
  return c;
}

MinusOneCounts CountInDouble(std::span<const SlopePoint> points, const ParallelFor& parallel) {
  const std::size_t n = points.size();
  std::vector<SumKey, UninitialisedAllocator<SumKey>> keys(n), buffer;
  ForEachPart(parallel, n, CountingMergeLeaf, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i)
      keys[i] = {OrderedBits(points[i].x + points[i].y), static_cast<std::uint32_t>(i)};
  });
  NoVisitors none;
  MinusOneCounts counts;
  counts.below = ParallelCountingMergeSort(
      keys, buffer, [](const SumKey& a, const SumKey& b) { return a.key < b.key; }, none, parallel);
  buffer = {};
  // The runs of equal rounded sums (the sort is stable: each in the order
  // of (x, y)), settled in parts, each taking the runs that start in it.
  constexpr std::size_t Part = std::size_t{1} << 16;
  const std::size_t parts = (n + Part - 1) / Part;
  std::vector<RunCounts> settled(parts);
  ForEachPart(parallel, n, Part, [&](std::size_t begin, std::size_t end) {
    RunCounts c;  // written once: parts side by side in memory would share cache lines
    std::size_t start = begin;
    while (start > 0 && start < n && keys[start].key == keys[start - 1].key) ++start;  // a run from the part before
    while (start < end) {
      std::size_t stop = start + 1;
      while (stop < n && keys[stop].key == keys[start].key) ++stop;
      if (stop - start > 1) {
        const RunCounts r = SettleRun(points, keys.data() + start, stop - start);
        c.below += r.below, c.equal += r.equal, c.identical += r.identical;
      }
      start = stop;
    }
    settled[begin / Part] = c;
  });
  for (const RunCounts& c : settled) {
    counts.below += c.below;
    counts.equal += c.equal - c.identical;
  }
  return counts;
}

// Σ t(t − 1)/2 over the runs of a sorted range that `same` joins.
template <typename Items, typename Same>
std::int64_t TiedPairs(const Items& sorted, Same same) {
  std::int64_t pairs = 0;
  for (std::size_t start = 0, i = 1; i <= sorted.size(); ++i) {
    if (i == sorted.size() || !same(sorted[i], sorted[start])) {
      const auto t = static_cast<std::int64_t>(i - start);
      pairs += t * (t - 1) / 2;
      start = i;
    }
  }
  return pairs;
}

// Every sum exactly as two extended numbers, sorted by a merge sort.
MinusOneCounts CountInExtended(std::span<const SlopePoint> points, const ParallelFor& parallel) {
  std::vector<ExactSum<Ext>, UninitialisedAllocator<ExactSum<Ext>>> sums(points.size()), buffer;
  ForEachPart(parallel, points.size(), CountingMergeLeaf, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) sums[i] = TwoSum<Ext>(points[i].x, points[i].y);
  });
  const std::int64_t identical = TiedPairs(points, [](const SlopePoint& a, const SlopePoint& b) {
    return a.x == b.x && a.y == b.y;
  });
  NoVisitors none;
  MinusOneCounts counts;
  counts.below = ParallelCountingMergeSort(sums, buffer, SumLess<Ext>, none, parallel);
  counts.equal = TiedPairs(sums, [](const ExactSum<Ext>& a, const ExactSum<Ext>& b) {
                   return a.high == b.high && a.low == b.low;
                 }) -
                 identical;
  return counts;
}

}  // namespace

MinusOneCounts CountSlopesOfMinusOne(std::span<const SlopePoint> sorted, const ParallelFor& parallel) {
  for (const SlopePoint& p : sorted)
    if (!std::isfinite(p.x + p.y)) return CountInExtended(sorted, parallel);
  return CountInDouble(sorted, parallel);
}

}  // namespace errscope
