#pragma once
// What each output format is written from: one analysis and what it was run on.
#include <cstddef>
#include <string>
#include <string_view>

#include "cli/analysis.h"

namespace errscope {

struct FieldRef {
  int number = 0;  // 1-based
  std::string name;
};

struct AnalysisReport {
  std::string_view precision() const {
    return analysis.choices.precision == ValuePrecision::Single ? "single" : "double";
  }
  std::string file;  // as given
  FieldRef standard, tested;
  std::string_view normalityLevel, confidence, proportion;  // the menu texts chosen (".05", ".95", …)
  Analysis analysis;
};

// The warning texts of an analysis (the screen's warning rows, as a sentence).
inline constexpr std::string_view LowDegreesWarning =
    "The procedure to calculate the t-table value loses accuracy when the degrees of freedom fall below 6.";

inline constexpr std::string_view VerdictName(Normality verdict) {
  switch (verdict) {
    case Normality::Normal: return "normal";
    case Normality::NonNormal: return "non-normal";
    case Normality::NoSpread: break;
  }
  return "no spread";
}

inline constexpr std::string_view MethodName(bool distributionFree) {
  return distributionFree ? "trimmed mean and jackknife" : "normal theory";
}

}  // namespace errscope
