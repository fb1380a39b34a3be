#pragma once
// The one result of an analysis, which every output reads: the result screen
// of the dialogue and of the command line's screen format, JSON, CSV and the
// figure.  Each number is held as a double: in single precision it is the
// single value exactly, in double precision the double value.  Verdicts are
// judged once, by the analysis, and carried here; no writer judges again.
#include <cstddef>
#include <string>
#include <vector>

#include "analysis/verdicts.h"
#include "core/precision.h"

namespace errscope {

// The two error series of an analysis: standard − tested in the units of the
// data, and as a percentage of the standard.
enum class ErrorSeries { Absolute, Percent };

// A field of the data file: its number (from 1) and its name.
struct FieldLabel {
  int number = 0;
  std::string name;
};

struct SeriesResult {
  double r = 0;              // the normality coefficient (none when noSpread)
  bool noSpread = false;     // all errors equal
  Normality normality = Normality::Normal;
  AccuracyMethod method = AccuracyMethod::NormalTheory;
  double bias = 0;           // the mean (or trimmed mean) of standard − tested; shown negated
  double stdDev = 0;         // sample or jackknife standard deviation
  double confidenceHalfWidth = 0;
  double predictionHalfWidth = 0;
  double toleranceHalfWidth = 0;  // stdDev × the tolerance factor
  double meanSquareError = 0;     // bias² + stdDev²
  bool biasSignificant = false;
};

struct AnalysisResult {
  Precision precision = Precision::Single;
  std::string file;  // the data file's name as typed or given
  FieldLabel standard, tested;
  std::size_t observations = 0;
  double rowCount = 0;  // the observations as the value type holds them

  // The choices: reference numbers of the three menus (see menus.h).
  int normalityReference = 0;
  int confidenceReference = 0;
  int proportionReference = 0;

  double degreesOfFreedom = 0;  // rowCount − 1
  double tailProbability = 0;   // half the two-sided level
  double twoSidedLevel = 0;     // 2 × tailProbability, as stored
  double tValue = 0;
  double criticalR = 0;         // the normality table's critical value
  double toleranceFactor = 0;
  bool lowDegreesOfFreedom = false;  // the t value loses accuracy
  bool singleBeyondDialogue = false; // single precision for a file the dialogue could not hold
  // Observations left out for a missing standard or tested value (the command
  // line's --missing skip), and the file lines of the first of them.
  std::size_t leftOut = 0;
  std::vector<std::size_t> leftOutLines;

  SeriesResult absolute, percent;

  SeriesResult& series(ErrorSeries which) { return which == ErrorSeries::Absolute ? absolute : percent; }
  const SeriesResult& series(ErrorSeries which) const {
    return which == ErrorSeries::Absolute ? absolute : percent;
  }
};

// A number of the result in the value type T it was computed in.
template <typename T>
T ValueAs(double value) {
  return static_cast<T>(value);
}

}  // namespace errscope
