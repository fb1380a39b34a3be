#pragma once
// The whole analysis of a standard and a tested variable held in memory, its
// steps in the dialogue's order, in the arithmetic of the value type T.
// Analyse (analyse.h), the library's entry point, runs it after checking its
// inputs; failures leave as AnalysisFailures naming their cause.
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "analysis/menus.h"
#include "analysis/result.h"
#include "analysis/rules.h"
#include "core/parallel_for.h"
#include "core/uninitialised_allocator.h"

namespace errscope {

struct AnalysisChoices {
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
  // The percent errors of observations whose standard is 0 are set to 0
  // instead of failing, for an analysis whose percent series is replaced by
  // that of the other observations.
  bool percentPlaceholders = false;
  // In double precision, 0 or more where every value is the double nearest
  // a decimal written, held as a whole number at the scale 10^decimals
  // (stats/decimal_values.h): the errors are then the exact decimal ones,
  // each rounded once (ComputeDecimalErrors).  Single precision keeps the
  // dialogue's arithmetic on its values.
  int decimals = -1;
};

// The long steps, for a progress display; Groups counts the groups of a
// grouped analysis (analyse_groups.h) as they are done.
enum class LongStep { Sorting, Correlation, Jackknife, Groups };

struct AnalysisHooks {
  // Called as a long step advances: `done` of `total`, both series together
  // (a step starts with done = 0).  Only ever called on the thread that runs
  // the analysis, so that a caller's callback need not be thread-safe.
  std::function<void(LongStep step, std::size_t done, std::size_t total)> progress;
  // Where observation i (from 0) stands in the file, for failure messages:
  // "line 7".  Called from any thread.
  std::function<std::string(std::size_t i)> place;
  // Where the work runs: with threads, the errors in parts, the two series
  // side by side and each kernel's own parts, with the bits of one thread.
  ParallelFor parallel;
};

// The series an analysis leaves behind, for the figure.
template <typename T>
using SeriesValues = std::vector<T, UninitialisedAllocator<T>>;
template <typename T>
struct AnalysisSeries {
  SeriesValues<T> absolute, percent;  // the errors, each series sorted ascending
  SeriesValues<T> scores;             // the normal scores of the sorted errors
};

// Where an analysis writes its arrays: memory the caller gives, of the
// series' length, or (where a span is empty) the series' own vectors.  The
// absolute errors may be given the tested values' memory and the percent
// errors the standard's: each observation's values are read before its
// errors are written.
template <typename T>
struct SeriesPlaces {
  std::span<T> absolute, percent, scores;
};

// Expects standard and tested of the same length, at least MinimumRows, in
// the precision's value type T.  The result has the same bits for every
// number of threads; a failure is the one the steps meet first on one thread.
template <typename T>
AnalysisResult RunAnalysis(const AnalysisRequest& request, std::span<const T> standard, std::span<const T> tested,
                           AnalysisSeries<T>& series, const AnalysisHooks& hooks = {},
                           const SeriesPlaces<T>& places = {});

}  // namespace errscope
