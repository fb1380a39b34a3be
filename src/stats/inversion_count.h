#pragma once
// Counting inversions by merge sort: the pairs of a sequence that stand in
// the wrong order, in O(n log n) (the counting step of Knight's τ and of the
// slope selection).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace errscope {

// Sorts items by `less` (stably) and returns the number of pairs i < j with
// less(items[j], items[i]).  Each time an item passes over a run of larger
// ones, visit(first, last, item) is given that run: every item of
// [first, last) stood before `item` and is larger.  Runs of 16 are sorted by
// insertion, then merged bottom-up through `buffer`.
template <typename Item, typename Less, typename Visit>
std::int64_t MergeSortCounting(std::vector<Item>& items, std::vector<Item>& buffer, Less less, Visit&& visit) {
  constexpr std::size_t Run = 16;
  const std::size_t n = items.size();
  std::int64_t inversions = 0;
  for (std::size_t start = 0; start < n; start += Run) {
    const std::size_t end = std::min(start + Run, n);
    for (std::size_t i = start + 1; i < end; ++i) {
      const Item item = items[i];
      std::size_t j = i;
      while (j > start && less(item, items[j - 1])) {
        items[j] = items[j - 1];
        --j;
      }
      if (j < i) {
        inversions += static_cast<std::int64_t>(i - j);
        visit(items.data() + j + 1, items.data() + i + 1, item);
      }
      items[j] = item;
    }
  }
  buffer.resize(n);
  for (std::size_t width = Run; width < n; width *= 2) {
    for (std::size_t start = 0; start < n; start += 2 * width) {
      const std::size_t mid = std::min(start + width, n), end = std::min(start + 2 * width, n);
      std::size_t i = start, j = mid, k = start;
      while (i < mid && j < end) {
        if (less(items[j], items[i])) {
          inversions += static_cast<std::int64_t>(mid - i);
          visit(items.data() + i, items.data() + mid, items[j]);
          buffer[k++] = items[j++];
        } else {
          buffer[k++] = items[i++];
        }
      }
      while (i < mid) buffer[k++] = items[i++];
      while (j < end) buffer[k++] = items[j++];
    }
    items.swap(buffer);
  }
  return inversions;
}

template <typename Item, typename Less>
std::int64_t CountInversions(std::vector<Item>& items, Less less) {
  std::vector<Item> buffer;
  return MergeSortCounting(items, buffer, less, [](const Item*, const Item*, const Item&) {});
}

}  // namespace errscope
