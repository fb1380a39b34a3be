#pragma once
// The whole analysis of a standard and a tested variable held in memory, its
// steps in the dialogue's order, as the command line runs it.  Failures leave
// as AnalysisFailures naming their cause.
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "analysis/menus.h"
#include "analysis/result.h"
#include "analysis/rules.h"

namespace errscope {

struct AnalysisChoices {
  Precision precision = Precision::Single;
  int normalityReference = NormalityLevelMenu.defaultReference;
  double twoSidedLevel = DefaultTwoSidedLevel;  // an accepted level (see JudgeTwoSidedLevel); 0 or less the default
  int confidenceReference = ToleranceConfidenceMenu.defaultReference;
  int proportionReference = ToleranceProportionMenu.defaultReference;
};

struct AnalysisRequest {
  std::string file;  // as given
  FieldLabel standard, tested;
  AnalysisChoices choices;
  std::size_t fields = 0;  // values per observation in the file (0: not known)
};

// The long steps, for a progress display.
enum class LongStep { Sorting, Correlation, Jackknife };

struct AnalysisHooks {
  // Called as a long step advances: `done` of `total`.
  std::function<void(LongStep step, std::size_t done, std::size_t total)> progress;
  // Where observation i (from 0) stands in the file, for failure messages: "line 7".
  std::function<std::string(std::size_t i)> place;
};

// The series an analysis leaves behind, for the figure.
template <typename T>
struct AnalysisSeries {
  std::vector<T> absolute, percent;  // the errors, each series sorted ascending
  std::vector<T> scores;             // the normal scores of the sorted errors
};

// Expects standard and tested of the same length, at least MinimumRows, in
// the precision's value type T.
template <typename T>
AnalysisResult RunAnalysis(const AnalysisRequest& request, std::span<const T> standard, std::span<const T> tested,
                           AnalysisSeries<T>& series, const AnalysisHooks& hooks = {});

}  // namespace errscope
