#pragma once
// Answers for a whole pass on examples/trees.dat: four fields, standard 3
// (volume), tested 4 (predicted), normality level .05, default two-sided
// level, tolerance .95 / 95 %.
#include <string>

namespace errscope::testing {

inline const std::string TreesDialogue = "trees.dat\n4\ngirth\nheight\nvolume\npredicted\n";
inline const std::string TreesFields = "3\n4\n";
inline const std::string TreesLevels = "6\n\n3\n3\n";
inline const std::string TreesPass = TreesDialogue + TreesFields + TreesLevels + "\n";

}  // namespace errscope::testing
