#include "stats/shell_sort.h"

namespace errscope {

std::size_t ShellSortPasses(std::size_t n) {
  std::size_t passes = 0;
  for (std::size_t gap = n / 2; gap > 0; gap /= 2) ++passes;
  return passes;
}

template <typename T>
void ShellSort(std::span<T> values, const std::function<void(std::size_t)>& afterPass) {
  std::size_t pass = 0;
  const std::size_t n = values.size();
  // x(k) is element k of the 1-based series.
  auto x = [&values](std::size_t k) -> T& { return values[k - 1]; };
  for (std::size_t gap = n / 2; gap > 0; gap /= 2) {
    for (std::size_t j = 1; j + gap <= n; ++j) {
      // The exchanges carry the value that starts at x(j + gap) down the
      // chain j, j − gap, …: each moves the value above it one gap up, so
      // the value is kept aside and put once where the exchanges stop.
      const T moving = x(j + gap);
      for (std::size_t i = j;;) {
        if (x(i) < moving) {
          x(i + gap) = moving;
          break;
        }
        x(i + gap) = x(i);
        if (i <= gap) {  // i − gap would fall below 1
          x(i) = moving;
          break;
        }
        i -= gap;
      }
    }
    if (afterPass) afterPass(++pass);
  }
}

template void ShellSort<float>(std::span<float>, const std::function<void(std::size_t)>&);
template void ShellSort<double>(std::span<double>, const std::function<void(std::size_t)>&);

}  // namespace errscope
