#pragma once
// One analysis of the command line: a pure function from the standard and
// tested values and the choices to every result the outputs and the figure
// show.  It runs the dialogue's kernels and tables in the dialogue's order,
// over the value type of the precision chosen: in single precision its
// numbers are the dialogue's to the bit.
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "stats/accuracy_measures.h"
#include "stats/normality_correlation.h"

namespace errscope {

class ProgressBar;

enum class ValuePrecision { Single, Double };

struct AnalysisChoices {
  int normalityColumn = 6;     // the normality table's column, 2..15 (6 is .05)
  double twoSidedLevel = 0.05; // 0 or less gives the default, .05
  int confidenceChoice = 3;    // reference no. 1..4
  int proportionChoice = 3;    // reference no. 1..5
  ValuePrecision precision = ValuePrecision::Single;
};

// The results, held as double whatever the precision: in single precision
// each is a single value, exactly.
struct SeriesAnalysis {
  std::vector<double> errors;        // by observation
  std::vector<double> sorted;        // ascending
  std::vector<double> normalScores;  // of the sorted errors, as the correlation uses them
  BasicNormalityCorrelation<double> correlation;
  Normality verdict = Normality::Normal;
  bool distributionFree = false;     // trimmed mean and jackknife (the series is not normal)
  BasicAccuracyMeasures<double> measures;  // bias: the mean (or trimmed mean) of standard − tested
  double toleranceHalfWidth = 0;
  double meanSquareError = 0;
  bool biasSignificant = false;
};

struct Analysis {
  AnalysisChoices choices;
  std::size_t observations = 0;
  std::vector<double> standard;  // the standard's values, by observation (the figure's x axis)
  double rowCount = 0;
  double degreesOfFreedom = 0;
  double tailProbability = 0;    // half the two-sided level
  double twoSidedLevel = 0;      // 2 × the tail probability, as the screen shows it
  double criticalR = 0;
  double tValue = 0;
  double toleranceFactor = 0;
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

// The values are single values in single precision.  Throws AnalysisFailure
// with what caused it when the arithmetic fails.
Analysis Analyse(std::span<const double> standard, std::span<const double> tested, const AnalysisChoices& choices,
                 const AnalysisHooks& hooks = {});

}  // namespace errscope
