#pragma once
// Shell's diminishing-increment sort.
#include <cstddef>
#include <functional>
#include <span>
#include <type_traits>

namespace errscope {

// In place, ascending: gaps n div 2, n div 4, … 1, each pass a gapped
// insertion that exchanges while the earlier value is not strictly less than
// the later one (so equal values are exchanged too).  One temporary value, no
// allocation.
void ShellSort(std::span<float> values);

// The same, calling afterPass(k) when the k-th gap (1, 2, …) is done; there are
// ShellSortPasses(n) of them.
void ShellSort(std::span<float> values, const std::function<void(std::size_t)>& afterPass);
// Over the value type T (float or double): ShellSort<double>(values).
template <typename T>
void ShellSort(std::span<std::type_identity_t<T>> values, const std::function<void(std::size_t)>& afterPass = {});
std::size_t ShellSortPasses(std::size_t n);

}  // namespace errscope
