#pragma once
// The one result of an analysis, which every output reads: the result screen
// of the dialogue and of the command line's screen format, JSON, CSV, the
// figure and the bindings (results/schema.h describes each member once).
// Each number is held as a double: in single precision it is the single
// value exactly, in double precision the double value.  Verdicts are judged
// once, by the analysis, and carried here; no writer judges again.
//
// Signs: inside the analysis the errors are standard − tested; every number
// held here is as shown, the tested variable's bias against the standard
// (tested − standard), and so is every difference of the agreement measures.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/regression_options.h"
#include "analysis/verdicts.h"
#include "core/interval.h"
#include "core/precision.h"
#include "stats/repeated_measures_limits.h"
#include "stats/scaled_differences.h"

namespace errscope {

// The two error series of an analysis: standard − tested in the units of the
// data, and as a percentage of the standard.
enum class ErrorSeries { Absolute, Percent };

// Where a critical value or a tolerance factor comes from: a row of the
// dialogue's tables (single precision), computed exactly for the actual n, or
// from the rows simulated for the actual n (double precision).
enum class ValueSource { TableRow, Exact, Simulated };

constexpr std::string_view ValueSourceName(ValueSource source) {
  switch (source) {
    case ValueSource::TableRow: return "table row";
    case ValueSource::Exact: return "exact";
    case ValueSource::Simulated: return "simulated";
  }
  return "";
}

// A field of the data file: its number (from 1; 0 where the values came
// from no file) and its name.
struct FieldLabel {
  int number = 0;
  std::string name;
};

// The group an analysis is of (--by, by =): the field the groups come from
// (number 0 where they came from no file field) and the group's name, its
// text as written.
struct GroupLabel {
  FieldLabel by;
  std::string name;
};

struct SeriesResult {
  // False when the series could not be analysed: the percent series of the
  // command line when fewer than 3 observations have a standard other than
  // 0.  Every other member is then 0.
  bool defined = true;
  // What the series was analysed with: its observations, and the t value,
  // critical value and tolerance factor for them.  Both series share them
  // unless the percent series leaves out observations whose standard is 0.
  std::size_t observations = 0;
  double degreesOfFreedom = 0;
  double tValue = 0;
  double criticalR = 0;
  double toleranceFactor = 0;

  double r = 0;              // the normality coefficient (none when noSpread)
  bool noSpread = false;     // all errors equal
  Normality normality = Normality::Normal;
  AccuracyMethod method = AccuracyMethod::NormalTheory;
  double bias = 0;           // as shown: the (trimmed) mean of the errors standard − tested, negated
  double stdDev = 0;         // sample or jackknife standard deviation
  double confidenceHalfWidth = 0;
  double predictionHalfWidth = 0;
  double toleranceHalfWidth = 0;  // stdDev × the tolerance factor
  double meanSquareError = 0;     // bias² + stdDev²
  bool biasSignificant = false;
};

// A straight line fitted to the data, y = intercept + slope · x, with the
// intervals of its two coefficients.  `defined` is false where the data leave
// the line without meaning; `intervalsDefined` where they leave the
// intervals without meaning.  Numbers that are not defined are 0.
struct LineFit {
  bool defined = false;
  double slope = 0, intercept = 0;
  bool intervalsDefined = false;
  Interval<double> slopeInterval, interceptInterval;
};

// Each measure's `defined` is false where the data leave it without meaning
// (too few pairs, no spread, all standards equal); its numbers are then 0.
struct AgreementResult {
  double level = 0;        // the two-sided level of every interval and test
  double demingRatio = 1;  // λ of the Deming regression

  // Least squares of d on the standard, Student t intervals, the p-value of
  // slope = 0; significant when p < level.
  struct ProportionalBias : LineFit {
    double pValue = 1;
    bool significant = false;
  } proportionalBias;

  // Kendall's tau-b between |d| and the standard; significant: the errors
  // change with the measurement (they grow for τ > 0, shrink for τ < 0), and
  // the percent series is the one to read when they grow.
  struct {
    bool defined = false;
    double tau = 0, pValue = 1;
    bool significant = false;
  } heteroscedasticity;

  // Bland and Altman: mean d ± z·SD(d), each limit's exact interval (noncentral
  // t) and the approximate one (SE = SD·√(3/n)); on the scale of `scale`
  // (a ratio's numbers, but its SD of log ratios, as ratios), over the pairs
  // whose difference that scale defines.
  struct {
    bool defined = false;
    DifferenceScale scale = DifferenceScale::Absolute;
    std::size_t pairs = 0, leftOut = 0;
    double bias = 0, standardDeviation = 0, z = 0, lower = 0, upper = 0;
    Interval<double> lowerExact, upperExact, lowerApproximate, upperApproximate;
  } limits;

  // The level the differences are set against (the proportional bias, the
  // heteroscedasticity, percent differences, the figure's difference panels).
  DifferenceReference against = DifferenceReference::Standard;

  // Regression-based limits (Bland and Altman 1999): the bias and the
  // standard deviation as lines in the level, the limits bias ∓ z·SD.
  struct LimitsByLevel {
    struct Line {
      double intercept = 0, slope = 0;
    };
    bool defined = false;
    Line bias, standardDeviation, lower, upper;
    double z = 0;
  } limitsByLevel;

  // The sample quantiles alpha/2 and 1 − alpha/2 of the limits' differences
  // with their order-statistic intervals; `normalLimitsSupported` says which
  // limits the normality verdict of those differences supports (none: the
  // analysis has no verdict for them).
  struct NonparametricLimits {
    struct Quantile {
      double value = 0;
      bool intervalDefined = false;
      Interval<double> interval;
      double coverage = 0;
    };
    bool defined = false;
    std::size_t pairs = 0, leftOut = 0, pairsToBound = 0;
    Quantile lower, upper;
    std::optional<bool> normalLimitsSupported;
  } nonparametricLimits;

  // Limits from the variance components of several pairs per subject
  // (Bland and Altman 2007, Zou 2013), when subjects are given.
  struct RepeatedMeasures {
    bool defined = false;
    ReplicateModel replicates = ReplicateModel::Varying;
    std::size_t subjects = 0, pairs = 0;
    double bias = 0;
    Interval<double> biasInterval;
    double betweenVariance = 0;
    bool withinDefined = false;
    double withinVariance = 0, standardWithinVariance = 0, testedWithinVariance = 0;
    double standardDeviation = 0, z = 0, lower = 0, upper = 0;
    Interval<double> lowerInterval, upperInterval;
  };
  std::optional<RepeatedMeasures> repeatedMeasures;

  // Lin's concordance correlation, its precision (Pearson r) and accuracy
  // (C_b) factors, the interval from Fisher's z with Lin's variance.
  struct {
    bool defined = false;
    double rho = 0;
    bool factorsDefined = false;
    double pearson = 0, accuracy = 0;
    bool intervalDefined = false;
    Interval<double> interval;
  } concordance;

  // Deming regression of tested on standard, jackknife intervals: Deming's
  // own, or Linnet's weighted regression for errors proportional to the level.
  LineFit deming;
  DemingWeighting demingWeighting = DemingWeighting::Unweighted;
  struct {
    int fits = 0;                   // the weighted fits of the full data
    bool converged = false;
    bool nonPositiveLevel = false;  // stopped at a level that is not positive
    bool refitted = false;          // the jackknife iterated each leave-one-out fit (else held the weights)
  } weightedDeming;

  // Passing–Bablok regression, rank-based intervals, the cusum test of linearity.
  struct PassingBablok : LineFit {
    std::int64_t slopes = 0;  // the pairwise slopes counted
    double cusumStatistic = 0, cusumCritical = 0, cusumPValue = 1;
    bool linear = false;   // linearity not rejected
    bool leftOut = false;  // not computed (a figure's lines only, beyond FigurePassingBablokLimit)
  } passingBablok;

  // The bias tested − standard each regression predicts at the decision
  // levels, in their order, with its interval (stats/decision_level_bias.h;
  // Passing–Bablok's the bootstrap's BCa interval, none without it).
  struct LevelBiases {
    bool defined = false;  // the line is (else the lists are empty)
    std::vector<double> bias;
    bool intervalsDefined = false;
    std::vector<std::optional<Interval<double>>> intervals;
  };
  struct {
    std::vector<double> levels;  // as the value type holds them
    LevelBiases leastSquares, deming, passingBablok;
  } decisionLevels;

  // BCa bootstrap intervals (stats/bootstrap.h), when asked for; each none
  // where it is not defined.
  struct {
    bool done = false;
    std::size_t resamples = 0;
    std::uint64_t seed = 0;
    std::size_t jackknifeSamples = 0;  // pairs left out one at a time, or the groups
    std::optional<Interval<double>> passingBablokSlope, passingBablokIntercept, demingSlope, demingIntercept,
        concordance;
    std::vector<std::optional<Interval<double>>> leastSquaresBias, demingBias;  // Passing–Bablok's above
  } bootstrap;
};

// Observations an analysis left out, and the file lines (or, for arrays, the
// rows from 1) of the first of them.
struct LeftOutObservations {
  static constexpr std::size_t LinesKept = 10;
  std::size_t count = 0;
  std::vector<std::size_t> firstLines;
};

struct AnalysisResult {
  Precision precision = Precision::Single;
  std::string file;  // the data file's name as typed or given (empty: none)
  std::string fileChecksum;  // the SHA-256 of its bytes in hexadecimal, when the reading was asked for it
  std::optional<GroupLabel> group;  // none: not a group's analysis
  // Why this group's analysis failed, in the words of its AnalysisFailure;
  // empty when it did not.  A failed analysis holds only what identifies it
  // (the file, the group, the fields, the precision and the choices).
  std::string failure;
  FieldLabel standard, tested;
  std::size_t observations = 0;
  double rowCount = 0;  // the observations as the value type holds them

  // The choices: reference numbers of the three menus (see menus.h).
  int normalityReference = 0;
  int confidenceReference = 0;
  int proportionReference = 0;

  // For all the observations (the absolute series's; see SeriesResult).
  double degreesOfFreedom = 0;  // rowCount − 1
  double tailProbability = 0;   // half the two-sided level
  double twoSidedLevel = 0;     // 2 × tailProbability, as stored
  double tValue = 0;
  double criticalR = 0;         // the normality test's critical value
  double toleranceFactor = 0;
  ValueSource criticalValueSource = ValueSource::TableRow;
  ValueSource toleranceFactorSource = ValueSource::TableRow;
  bool beyondSimulatedRows = false;  // more observations than the last simulated row: its critical value
  bool lowDegreesOfFreedom = false;  // the t value loses accuracy
  bool singleBeyondDialogue = false; // single precision for a file the dialogue could not hold
  // Observations left out for a missing standard or tested value (the command
  // line's --missing skip, NaN values of arrays skipped).
  LeftOutObservations leftOut;
  // Observations the percent series left out because their standard is 0.
  LeftOutObservations percentLeftOut;
  // What the reading of the data noted for every output (a first line read
  // as data, say), in the words the outputs show.
  std::vector<std::string> notes;

  SeriesResult absolute, percent;
  std::optional<AgreementResult> agreement;  // when asked for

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
