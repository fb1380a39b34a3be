#pragma once
// Data and answers shared by the whole-program scenarios and the stage tests.
#include <string>

namespace errscope::testing {

// A whole pass on examples/trees.dat: four fields, standard 3 (volume), tested
// 4 (predicted), normality level .05, default two-sided level, tolerance
// .95 / 95 %.

inline const std::string TreesDialogue = "trees.dat\n4\ngirth\nheight\nvolume\npredicted\n";
inline const std::string TreesFields = "3\n4\n";
inline const std::string TreesLevels = "6\n\n3\n3\n";
inline const std::string TreesPass = TreesDialogue + TreesFields + TreesLevels + "\n";

// Twenty rows of two fields: large standards read 10 % low, small ones 10 %
// high.  The absolute errors are mostly positive while the percent errors
// balance out, and both series are far from normal.
inline std::string MixedMagnitudeRows() {
  std::string rows;
  for (int i = 0; i < 10; ++i) {
    const double big = 100 + i, small = 1 + 0.1 * i;
    rows += std::to_string(big) + " " + std::to_string(big * 0.9) + "\n";
    rows += std::to_string(small) + " " + std::to_string(small * 1.1) + "\n";
  }
  return rows;
}

}  // namespace errscope::testing
