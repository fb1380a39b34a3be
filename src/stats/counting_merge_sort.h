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
#include <vector>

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

// Sorts items by a strict weak order (stably) and returns the number of
// pairs i < j with less(items[j], items[i]).  Runs of 16 are sorted by
// insertion, then merged bottom-up through `buffer`.
template <typename Item, typename Less, typename Visit>
std::int64_t CountingMergeSort(std::vector<Item>& items, std::vector<Item>& buffer, Less less, Visit& visit) {
  constexpr std::size_t Run = 16;
  const std::size_t n = items.size();
  std::int64_t inversions = 0;
  Item* a = items.data();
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
  buffer.resize(n);
  Item* source = items.data();
  Item* target = buffer.data();
  for (std::size_t width = Run; width < n; width *= 2) {
    for (std::size_t start = 0; start < n; start += 2 * width) {
      const std::size_t middle = std::min(start + width, n), end = std::min(start + 2 * width, n);
      inversions += MergeCounting<Item>(source, static_cast<std::ptrdiff_t>(start),
                                        static_cast<std::ptrdiff_t>(middle), static_cast<std::ptrdiff_t>(end), target,
                                        less, visit);
    }
    std::swap(source, target);
  }
  if (source != items.data()) items.swap(buffer);
  return inversions;
}

}  // namespace errscope
