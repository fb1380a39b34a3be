#pragma once
// The two precisions values are held in: single, as the dialogue stores every
// value, and double, the command line's best answer.
#include <string_view>

namespace errscope {

enum class Precision { Single, Double };

constexpr std::string_view PrecisionName(Precision precision) {
  return precision == Precision::Single ? "single" : "double";
}

}  // namespace errscope
