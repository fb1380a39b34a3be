#pragma once
// Merge sort that counts inversions, for the slope selection: items of a
// few bytes, a comparison that is a subtraction, and merges that choose
// their next item without a branch, from both ends at once (two
// independent chains of loads and comparisons instead of one).  Each time
// an item passes over a run of larger items that stood before it, a visitor
// may see that run (the pairs of a slope selection's bracket).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/contract.h"
#include "core/parallel_for.h"
#include "stats/parallel_sort.h"

namespace errscope {

// A visitor that sees nothing: visit(run, length, item) is given each run
// of `length` larger items that `item` passes (length 0 when it passes
// none) when Active.
struct NoVisit {
  static constexpr bool Active = false;
  template <typename Item>
  void operator()(const Item*, std::ptrdiff_t, const Item&) {}
};

// Merges source[first, middle) and source[middle, end) into target.  An
// item of the right run is counted with the items of the left run larger
// than it: those still to come when the front takes it, those already
// taken when the back takes it.
template <typename Item, typename Less, typename Visit>
std::int64_t MergeCounting(const Item* source, std::ptrdiff_t first, std::ptrdiff_t middle, std::ptrdiff_t end,
                           Item* target, Less& less, Visit& visit) {
  std::int64_t inversions = 0;
  std::ptrdiff_t i = first, j = middle, front = first;         // the front's cursors
  std::ptrdiff_t iBack = middle - 1, jBack = end - 1, back = end - 1;  // the back's
  const auto frontStep = [&] {
    const std::ptrdiff_t right = less(source[j], source[i]);
    const std::ptrdiff_t mask = -right;
    target[front++] = source[i ^ ((i ^ j) & mask)];
    const std::ptrdiff_t run = (middle - i) & mask;
    inversions += run;
    if constexpr (Visit::Active) visit(source + i, run, source[j]);
    i += 1 - right;
    j += right;
  };
  for (;;) {
    if (i > iBack || j > jBack) break;
    frontStep();
    if (i > iBack || j > jBack) break;
    const std::ptrdiff_t left = less(source[jBack], source[iBack]);
    const std::ptrdiff_t mask = -left;
    target[back--] = source[jBack ^ ((iBack ^ jBack) & mask)];
    const std::ptrdiff_t run = (middle - 1 - iBack) & ~mask;
    inversions += run;
    if constexpr (Visit::Active) visit(source + iBack + 1, run, source[jBack]);
    iBack -= left;
    jBack -= 1 - left;
  }
  while (i <= iBack && j <= jBack) frontStep();
  while (i <= iBack) target[front++] = source[i++];
  // Right items left over stand below every left item the back took.
  const std::ptrdiff_t taken = middle - 1 - iBack;
  for (; j <= jBack; ++j) {
    inversions += taken;
    if constexpr (Visit::Active) visit(source + iBack + 1, taken, source[j]);
    target[front++] = source[j];
  }
  return inversions;
}

// Sorts a[0, n) by a strict weak order (stably), through buf[0, n), and
// returns the number of pairs i < j with less(a[j], a[i]); the sorted items
// end in a.  Runs of 16 are sorted by insertion, then merged bottom-up.
template <typename Item, typename Less, typename Visit>
std::int64_t CountingMergeSortRange(Item* a, Item* buf, std::size_t n, Less& less, Visit& visit) {
  constexpr std::size_t Run = 16;
  std::int64_t inversions = 0;
  for (std::size_t start = 0; start < n; start += Run) {
    const std::size_t end = std::min(start + Run, n);
    for (std::size_t i = start + 1; i < end; ++i) {
      const Item item = a[i];
      std::size_t j = i;
      while (j > start && less(item, a[j - 1])) --j;
      if (j == i) continue;
      inversions += static_cast<std::int64_t>(i - j);
      if constexpr (Visit::Active) visit(a + j, static_cast<std::ptrdiff_t>(i - j), item);
      std::move_backward(a + j, a + i, a + i + 1);
      a[j] = item;
    }
  }
  Item* source = a;
  Item* target = buf;
  for (std::size_t width = Run; width < n; width *= 2) {
    for (std::size_t start = 0; start < n; start += 2 * width) {
      const std::size_t middle = std::min(start + width, n), end = std::min(start + 2 * width, n);
      inversions += MergeCounting<Item>(source, static_cast<std::ptrdiff_t>(start),
                                        static_cast<std::ptrdiff_t>(middle), static_cast<std::ptrdiff_t>(end), target,
                                        less, visit);
    }
    std::swap(source, target);
  }
  if (source != a) std::copy(source, source + n, a);
  return inversions;
}

// Sorts items by a strict weak order (stably) and returns the number of
// pairs i < j with less(items[j], items[i]).
template <typename Items, typename Less, typename Visit>
std::int64_t CountingMergeSort(Items& items, Items& buffer, Less less, Visit& visit) {
  buffer.resize(items.size());
  return CountingMergeSortRange(items.data(), buffer.data(), items.size(), less, visit);
}

// The same on a ParallelFor.  The items are cut into leaves of a fixed
// size, each sorted on its own; then each merge of two runs is cut by its
// output into pieces of a fixed size, whose starts in the two runs are found
// by binary search (the merge path), each piece merged on its own: an item
// of the right run taken with the left run's cursor at i passes the
// middle − i items of the left run still to come, whichever piece it falls
// in.  Leaves and pieces depend on the length alone and are numbered in a
// fixed order; visitors(k) is the visitor of part k (at most
// CountingMergeSortParts(n) parts, each seen by one thread), so a visitor
// per part sees the same runs on any number of threads.
inline constexpr std::size_t CountingMergeLeaf = std::size_t{1} << 15;

inline std::size_t CountingMergeSortParts(std::size_t n) {
  const std::size_t leaves = (n + CountingMergeLeaf - 1) / CountingMergeLeaf;
  std::size_t parts = std::max<std::size_t>(leaves, 1);
  for (std::size_t width = CountingMergeLeaf; width < n; width *= 2)
    parts += (n + CountingMergeLeaf - 1) / CountingMergeLeaf + (n + 2 * width - 1) / (2 * width);
  return parts;
}

// Merges the output places [begin, stop) of the stable merge of
// left[0, leftSize) and right[0, rightSize) into out[begin, stop).
template <typename Item, typename Less, typename Visit>
std::int64_t MergePieceCounting(const Item* left, std::size_t leftSize, const Item* right, std::size_t rightSize,
                                std::size_t begin, std::size_t stop, Item* out, Less& less, Visit& visit) {
  const std::span<const Item> l(left, leftSize), r(right, rightSize);
  const std::size_t i0 = MergePathSplit(l, r, begin, less), i1 = MergePathSplit(l, r, stop, less);
  std::size_t i = i0, j = begin - i0;
  const std::size_t jEnd = stop - i1;
  const auto larger = [&](std::size_t at) { return static_cast<std::ptrdiff_t>(leftSize - at); };
  std::int64_t inversions = 0;
  std::size_t k = begin;
  while (i < i1 && j < jEnd) {
    const std::size_t takeRight = less(right[j], left[i]);
    out[k++] = takeRight ? right[j] : left[i];
    inversions += larger(i) & -static_cast<std::ptrdiff_t>(takeRight);
    if constexpr (Visit::Active)
      if (takeRight) visit(left + i, larger(i), right[j]);
    i += 1 - takeRight;
    j += takeRight;
  }
  while (i < i1) out[k++] = left[i++];
  for (; j < jEnd; ++j) {
    inversions += larger(i1);
    if constexpr (Visit::Active) visit(left + i1, larger(i1), right[j]);
    out[k++] = right[j];
  }
  return inversions;
}

template <typename Items, typename Less, typename Visitors>
std::int64_t ParallelCountingMergeSort(Items& items, Items& buffer, Less less, Visitors& visitors,
                                       const ParallelFor& parallel) {
  using Item = typename Items::value_type;
  const std::size_t n = items.size();
  buffer.resize(n);
  const std::size_t leaves = std::max<std::size_t>((n + CountingMergeLeaf - 1) / CountingMergeLeaf, 1);
  std::vector<std::int64_t> counts(leaves);
  parallel.run(leaves, [&](std::size_t k) {
    const std::size_t begin = k * CountingMergeLeaf, end = std::min(n, begin + CountingMergeLeaf);
    Less order = less;
    counts[k] = CountingMergeSortRange(items.data() + begin, buffer.data() + begin, end - begin, order, visitors(k));
  });
  std::int64_t inversions = 0;
  for (const std::int64_t c : counts) inversions += c;
  struct Piece {
    std::size_t start, middle, end, begin, stop;  // the merge of [start, middle) and [middle, end)
  };
  std::vector<Piece> pieces;
  std::size_t part = leaves;
  Item* source = items.data();
  Item* target = buffer.data();
  for (std::size_t width = CountingMergeLeaf; width < n; width *= 2) {
    pieces.clear();
    for (std::size_t start = 0; start < n; start += 2 * width) {
      const std::size_t middle = std::min(start + width, n), end = std::min(start + 2 * width, n);
      for (std::size_t begin = start; begin < end; begin += CountingMergeLeaf)
        pieces.push_back({start, middle, end, begin - start, std::min(end, begin + CountingMergeLeaf) - start});
    }
    counts.assign(pieces.size(), 0);
    parallel.run(pieces.size(), [&](std::size_t k) {
      const Piece& p = pieces[k];
      Less order = less;
      counts[k] = MergePieceCounting(source + p.start, p.middle - p.start, source + p.middle, p.end - p.middle,
                                     p.begin, p.stop, target + p.start, order, visitors(part + k));
    });
    for (const std::int64_t c : counts) inversions += c;
    part += pieces.size();
    std::swap(source, target);
  }
  if (source != items.data()) items.swap(buffer);
  return inversions;
}

// The same for items nearly in order already (each not far from its
// place): leaves of 512 sorted as above, then each merge of two runs only
// over the part where they overlap (the left run's items above the right
// run's first, the right run's items below the left run's last, found by
// binary search), merged into the buffer and copied back; a run that
// already follows its neighbour costs a comparison.  Where the items lie
// within d places of their own, the merges above width d cost little, so
// the sort costs O(n log d) rather than O(n log n).  The merges of a level
// run in groups on the threads; an overlap of more than CountingMergeLeaf
// items is cut by its output into merge-path pieces, numbered after the
// level's merges.  Parts are numbered in a fixed order (at most
// AdaptiveMergeSortParts(n) of them), as above.
inline constexpr std::size_t AdaptiveMergeLeaf = 512;

inline std::size_t AdaptiveMergeSortParts(std::size_t n) {
  std::size_t parts = std::max<std::size_t>((n + AdaptiveMergeLeaf - 1) / AdaptiveMergeLeaf, 1);
  const std::size_t pieces = 2 * ((n + CountingMergeLeaf - 1) / CountingMergeLeaf) + 1;
  for (std::size_t width = AdaptiveMergeLeaf; width < n; width *= 2) parts += (n + 2 * width - 1) / (2 * width) + pieces;
  return parts;
}

template <typename Items, typename Less, typename Visitors>
std::int64_t ParallelCountingAdaptiveMergeSort(Items& items, Items& buffer, Less less, Visitors& visitors,
                                               const ParallelFor& parallel) {
  using Item = typename Items::value_type;
  const std::size_t n = items.size();
  buffer.resize(n);
  Item* const a = items.data();
  Item* const buf = buffer.data();
  const std::size_t leaves = std::max<std::size_t>((n + AdaptiveMergeLeaf - 1) / AdaptiveMergeLeaf, 1);
  // Groups of leaves, and of merges, of about CountingMergeLeaf items a task.
  constexpr std::size_t LeavesPerTask = CountingMergeLeaf / AdaptiveMergeLeaf;
  std::vector<std::int64_t> counts((leaves + LeavesPerTask - 1) / LeavesPerTask, 0);
  parallel.run(counts.size(), [&](std::size_t task) {
    Less order = less;
    std::int64_t count = 0;
    for (std::size_t k = task * LeavesPerTask; k < std::min(leaves, (task + 1) * LeavesPerTask); ++k) {
      const std::size_t begin = k * AdaptiveMergeLeaf, end = std::min(n, begin + AdaptiveMergeLeaf);
      count += CountingMergeSortRange(a + begin, buf + begin, end - begin, order, visitors(k));
    }
    counts[task] = count;
  });
  std::int64_t inversions = 0;
  for (const std::int64_t c : counts) inversions += c;
  struct Overlap {
    std::size_t first, middle, last;  // left items [first, middle), right items [middle, last)
  };
  struct Piece {
    std::size_t overlap, begin, stop;  // output places [begin, stop) of overlaps[overlap]
  };
  const std::size_t maxPieces = 2 * ((n + CountingMergeLeaf - 1) / CountingMergeLeaf) + 1;
  std::size_t part = leaves;
  for (std::size_t width = AdaptiveMergeLeaf; width < n; width *= 2) {
    const std::size_t merges = (n + 2 * width - 1) / (2 * width);
    const std::size_t perTask = std::max<std::size_t>(CountingMergeLeaf / (2 * width), 1);
    const std::size_t tasks = (merges + perTask - 1) / perTask;
    std::vector<std::int64_t> merged(tasks, 0);
    std::vector<std::vector<Overlap>> large(tasks);
    parallel.run(tasks, [&](std::size_t task) {
      Less order = less;
      std::int64_t count = 0;
      for (std::size_t k = task * perTask; k < std::min(merges, (task + 1) * perTask); ++k) {
        const std::size_t start = 2 * k * width, middle = std::min(n, start + width), end = std::min(n, start + 2 * width);
        if (middle >= end || !order(a[middle], a[middle - 1])) continue;
        const auto first = static_cast<std::size_t>(std::upper_bound(a + start, a + middle, a[middle], order) - a);
        const auto last = static_cast<std::size_t>(
            std::partition_point(a + middle, a + end, [&](const Item& x) { return order(x, a[middle - 1]); }) - a);
        if (last - first > CountingMergeLeaf) {
          large[task].push_back({first, middle, last});
          continue;
        }
        count += MergePieceCounting(a + first, middle - first, a + middle, last - middle, 0, last - first,
                                    buf + first, order, visitors(part + k));
        std::copy(buf + first, buf + last, a + first);
      }
      merged[task] = count;
    });
    part += merges;
    for (const std::int64_t m : merged) inversions += m;
    std::vector<Overlap> overlaps;
    for (const std::vector<Overlap>& l : large) overlaps.insert(overlaps.end(), l.begin(), l.end());
    std::vector<Piece> pieces;
    for (std::size_t o = 0; o < overlaps.size(); ++o) {
      const std::size_t total = overlaps[o].last - overlaps[o].first;
      for (std::size_t begin = 0; begin < total; begin += CountingMergeLeaf)
        pieces.push_back({o, begin, std::min(total, begin + CountingMergeLeaf)});
    }
    ERRSCOPE_EXPECTS(pieces.size() <= maxPieces);
    std::vector<std::int64_t> pieceCounts(pieces.size(), 0);
    parallel.run(pieces.size(), [&](std::size_t k) {
      const Piece& p = pieces[k];
      const Overlap& o = overlaps[p.overlap];
      Less order = less;
      pieceCounts[k] = MergePieceCounting(a + o.first, o.middle - o.first, a + o.middle, o.last - o.middle, p.begin,
                                          p.stop, buf + o.first, order, visitors(part + k));
    });
    parallel.run(pieces.size(), [&](std::size_t k) {
      const Piece& p = pieces[k];
      const std::size_t first = overlaps[p.overlap].first;
      std::copy(buf + first + p.begin, buf + first + p.stop, a + first + p.begin);
    });
    for (const std::int64_t c : pieceCounts) inversions += c;
    part += maxPieces;
  }
  return inversions;
}

}  // namespace errscope
