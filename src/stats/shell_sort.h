#pragma once
// Shell's diminishing-increment sort.
#include <span>

namespace errscope {

// In place, ascending: gaps n div 2, n div 4, … 1, each pass a gapped
// insertion that exchanges while the earlier value is not strictly less than
// the later one (so equal values are exchanged too).  One temporary value, no
// allocation.
void ShellSort(std::span<float> values);

}  // namespace errscope
