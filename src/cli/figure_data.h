#pragma once
// What the figure draws besides the result: the per-observation series of one
// analysis, as doubles (in single precision each is a single value exactly).
#include <vector>

namespace errscope {

struct FigureData {
  std::vector<double> standard;                       // the standard's values, by observation
  std::vector<double> absoluteErrors, percentErrors;  // the errors, by observation
  std::vector<double> absoluteSorted, percentSorted;  // the errors, each series ascending
  std::vector<double> scores;                         // the normal scores of the sorted errors
};

}  // namespace errscope
