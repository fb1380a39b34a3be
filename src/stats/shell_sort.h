#pragma once
// Shell's diminishing-increment sort.
#include <cstddef>
#include <functional>
#include <span>

namespace errscope {

// In place, ascending, over the value type T (float or double): gaps n div 2,
// n div 4, … 1, each pass a gapped insertion that exchanges while the earlier
// value is not strictly less than the later one (so equal values are
// exchanged too).  One temporary value, no allocation.  afterPass(k) is
// called when the k-th gap (1, 2, …) is done; there are ShellSortPasses(n).
template <typename T>
void ShellSort(std::span<T> values, const std::function<void(std::size_t)>& afterPass = {});

std::size_t ShellSortPasses(std::size_t n);

}  // namespace errscope
