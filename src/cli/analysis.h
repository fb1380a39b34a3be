#pragma once
// One analysis of the command line: a pure function from the standard and
// tested values and the choices to every result the outputs and the figure
// show.  It runs the dialogue's kernels and tables in the dialogue's order, so
// its numbers are the dialogue's to the bit.
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "stats/accuracy_measures.h"
#include "stats/normality_correlation.h"

namespace errscope {

class ProgressBar;

struct AnalysisChoices {
  int normalityColumn = 6;     // the normality table's column, 2..15 (6 is .05)
  double twoSidedLevel = 0.05; // 0 or less gives the default, .05
  int confidenceChoice = 3;    // reference no. 1..4
  int proportionChoice = 3;    // reference no. 1..5
};

struct SeriesAnalysis {
  std::vector<float> errors;        // by observation
  std::vector<float> sorted;        // ascending
  std::vector<float> normalScores;  // of the sorted errors, as the correlation uses them
  NormalityCorrelation correlation;
  Normality verdict = Normality::Normal;
  bool distributionFree = false;    // trimmed mean and jackknife (the series is not normal)
  AccuracyMeasures measures;        // bias: the mean (or trimmed mean) of standard − tested
  float toleranceHalfWidth = 0;
  float meanSquareError = 0;
  bool biasSignificant = false;
};

struct Analysis {
  AnalysisChoices choices;
  std::size_t observations = 0;
  std::vector<float> standard;  // the standard's values, by observation (the figure's x axis)
  float rowCount = 0;
  float degreesOfFreedom = 0;
  float tailProbability = 0;  // half the two-sided level
  float criticalR = 0;
  float tValue = 0;
  float toleranceFactor = 0;
  SeriesAnalysis absolute, percent;
  // The t quantile loses accuracy below 6 degrees of freedom.
  bool lowDegreesOfFreedom() const { return degreesOfFreedom <= 5; }
};

struct AnalysisHooks {
  ProgressBar* progress = nullptr;
  // Where observation i (0-based) stands in the file, for failure messages: "line 7".
  std::function<std::string(std::size_t)> place;
};

// Fewest observations an analysis can work with (a trimmed mean needs three).
inline constexpr std::size_t MinimumObservations = 3;

// Throws AnalysisFailure with what caused it when the arithmetic fails.
Analysis Analyse(std::span<const float> standard, std::span<const float> tested, const AnalysisChoices& choices,
                 const AnalysisHooks& hooks = {});

}  // namespace errscope
