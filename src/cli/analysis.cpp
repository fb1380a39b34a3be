/*
 * Runs one complete analysis in a chosen value type and hands the results back widened to double.
 * Analyse checks its input and picks float or double; from there analyseAs drives two working
 * series, absolute and percent, through the same steps. Errors are built in observation order,
 * sorted copies are correlated with normal scores, and the verdicts that follow decide how each
 * series is measured. The steps depend on that order, because each reads what an earlier one left
 * in the series. Kernel calls that can fail on the data are wrapped so that the failure message
 * says which observation or series was being worked on.
 */
#include "cli/analysis.h"

#include <cmath>
#include <type_traits>

#include "cli/failure.h"
#include "cli/progress_bar.h"
#include "core/arith.h"
#include "core/contract.h"
#include "stats/distribution_free.h"
#include "stats/error_series.h"
#include "stats/normal_measures.h"
#include "stats/shell_sort.h"
#include "stats/t_quantile.h"
#include "tables/normality_table.h"
#include "tables/tolerance_table.h"

namespace errscope {

namespace {

// One error series in the value type T while it is computed.
template <typename T>
struct Series {
  // errors keeps the order of the observations; sorted is a separate copy, and scores runs
  // parallel to sorted, not to errors.
  std::vector<T> errors, sorted, scores;
  BasicNormalityCorrelation<T> correlation;
  Normality verdict = Normality::Normal;
  BasicAccuracyMeasures<T> measures;
  T toleranceHalfWidth = 0, meanSquareError = 0;
};

// The index counts from 0 but the fallback text from 1, so index 0 reads "observation 1".
std::string placeOf(const AnalysisHooks& hooks, std::size_t i) {
  return hooks.place ? hooks.place(i) : "observation " + std::to_string(i + 1);
}

// What made the error of one observation fail.
std::string errorCause(double standard, double tested, bool percent, const std::string& place, const char* range) {
  // percent tells which of the two steps was under way; when it is false the subtraction failed
  // and the standard's being 0 is irrelevant.
  if (!percent) return "standard - tested on " + place + " is beyond the " + range + " range";
  if (standard == 0 && standard == tested)
    return "the standard and the tested value are both 0 on " + place + ", so the percent error is 0/0";
  // Reached only with a nonzero tested value, since the 0/0 case above must be picked out first.
  if (standard == 0) return "the standard is 0 on " + place + ", so percent errors are undefined";
  return "the percent error on " + place + " is beyond the " + range + " range";
}

template <typename T>
void buildErrors(std::span<const double> standard, std::span<const double> tested, Series<T>& absolute,
                 Series<T>& percent, const AnalysisHooks& hooks) {
  const char* range = std::is_same_v<T, float> ? "single-precision" : "double-precision";
  const std::size_t n = standard.size();
  absolute.errors.resize(n);
  percent.errors.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    // Converting before the arithmetic makes the subtraction and the division work on values of T,
    // not on doubles rounded afterwards.
    const T s = static_cast<T>(standard[i]), t = static_cast<T>(tested[i]);
    // Set between the two computations and captured by reference, so the message lambda sees how
    // far the observation got.
    bool inPercent = false;
    WithContext(
        [&] {
          absolute.errors[i] = AbsoluteError<T>(s, t);
          inPercent = true;
          percent.errors[i] = PercentError<T>(absolute.errors[i], s);
        },
        [&] { return errorCause(s, t, inPercent, placeOf(hooks, i), range); });
  }
}

template <typename T>
void sortSeries(Series<T>& s, ProgressBar* progress) {
  // Sorting a copy leaves errors aligned with the observations, as the finished result needs it.
  s.sorted = s.errors;
  if (progress) progress->start("sorting", ShellSortPasses(s.sorted.size()));
  ShellSort<T>(s.sorted, [&](std::size_t pass) {
    if (progress) progress->update(pass);
  });
}

template <typename T>
void correlate(Series<T>& s, const char* series, ProgressBar* progress) {
  // The vector gets its full length before the kernel receives it beside the sorted values.
  s.scores.assign(s.sorted.size(), T(0));
  if (progress) progress->start("correlation", s.sorted.size());
  s.correlation = WithContext(
      [&] {
        return CorrelateWithNormalScores<T>(s.sorted, s.scores, [&](int i, T) {
          if (progress) progress->update(static_cast<std::size_t>(i));
        });
      },
      [&] { return std::string("while computing the normality coefficient of the ") + series + " errors"; });
}

template <typename T>
void measure(Series<T>& s, T t, T toleranceFactor, const char* series, ProgressBar* progress) {
  // NoSpread takes the normal-theory branch with Normal. The verdict must already be set, as a
  // fresh series counts as Normal.
  const bool distributionFree = s.verdict == Normality::NonNormal;
  WithContext(
      [&] {
        if (distributionFree) {
          if (progress) progress->start("jackknife", s.sorted.size());
          s.measures = DistributionFreeAccuracyMeasures<T>(s.sorted, t, [&](int j) {
            if (progress) progress->update(static_cast<std::size_t>(j));
          });
        } else {
          s.measures = NormalAccuracyMeasures<T>(s.sorted, t);
        }
        // Both values derive from the measures just stored, so they follow either branch and share
        // its failure message.
        s.toleranceHalfWidth = ToleranceHalfWidth<T>(s.measures.stdDev, toleranceFactor);
        s.meanSquareError = MeanSquareError<T>(s.measures.bias, s.measures.stdDev);
      },
      [&] {
        return std::string("while computing the ") +
               (distributionFree ? "trimmed mean and jackknife" : "normal-theory measures") + " of the " + series +
               " errors";
      });
}

// A table value in T: the single value itself, or in double the three-decimal
// value the table prints, to the nearest double.
template <typename T>
T tableValue(float value) {
  // Widening alone would carry the single's rounding error along: 0.95 becomes about 0.949999988.
  // Times 1000 and rounded that is 950, and divided by 1000 it is the double nearest 0.95.
  if constexpr (std::is_same_v<T, float>)
    return value;
  else
    return std::round(double{value} * 1000) / 1000;
}

template <typename T>
std::vector<double> widened(const std::vector<T>& values) {
  // Each float is exactly representable as a double, so nothing is rounded here.
  return std::vector<double>(values.begin(), values.end());
}

template <typename T>
SeriesAnalysis finished(const Series<T>& s) {
  SeriesAnalysis out;
  out.errors = widened(s.errors);
  out.sorted = widened(s.sorted);
  out.normalScores = widened(s.scores);
  out.correlation = {s.correlation.r, s.correlation.noSpread};
  out.verdict = s.verdict;
  out.distributionFree = s.verdict == Normality::NonNormal;
  out.measures = {s.measures.bias, s.measures.stdDev, s.measures.confidenceHalfWidth, s.measures.predictionHalfWidth};
  out.toleranceHalfWidth = s.toleranceHalfWidth;
  out.meanSquareError = s.meanSquareError;
  out.biasSignificant = BiasIsSignificant<T>(s.measures.bias, s.measures.confidenceHalfWidth);
  return out;
}

template <typename T>
Analysis analyseAs(std::span<const double> standard, std::span<const double> tested, const AnalysisChoices& choices,
                   const AnalysisHooks& hooks) {
  Analysis a;
  a.choices = choices;
  a.observations = standard.size();
  a.standard.assign(standard.begin(), standard.end());
  const T rowCount = storeAs<T>(static_cast<Ext>(a.observations));
  Series<T> absolute, percent;
  buildErrors<T>(standard, tested, absolute, percent, hooks);
  sortSeries(absolute, hooks.progress);
  sortSeries(percent, hooks.progress);
  correlate(absolute, "absolute", hooks.progress);
  correlate(percent, "percent", hooks.progress);

  // The normality table's critical value and the tolerance factor, by the
  // dialogue's nearest-row rules (beyond the last tabled size, its last row).
  const float n = store(static_cast<Ext>(a.observations));
  // The table is filled for n first, because the nearest row is then found from the filled table.
  // n is a float in both precisions, like the tables.
  SingleMatrix normalityTable;
  FillNormalityTable(normalityTable, n);
  const T criticalR =
      tableValue<T>(CriticalValueFor(normalityTable, NearestNormalityRow(normalityTable), n, choices.normalityColumn));
  const T toleranceFactor =
      tableValue<T>(LookUpToleranceFactor(n, choices.confidenceChoice, choices.proportionChoice).factor);
  // Iterates over pointers so the verdicts land in the two series themselves; measure reads them
  // below.
  for (Series<T>* s : {&absolute, &percent})
    s->verdict = ClassifySeries<T>(s->correlation.r, criticalR, s->correlation.noSpread);

  // At least 2, since Analyse demands three observations.
  const T degreesOfFreedom = storeAs<T>(Ext{rowCount} - 1);
  // A level of 0.10 gives a tail of 0.05; a level of 0 or less gives 0.025.
  const T tail = choices.twoSidedLevel > 0 ? storeAs<T>(Ext{choices.twoSidedLevel} / 2) : T(0.025);
  const T t = StudentTQuantile<T>(tail, degreesOfFreedom);
  measure(absolute, t, toleranceFactor, "absolute", hooks.progress);
  measure(percent, t, toleranceFactor, "percent", hooks.progress);
  if (hooks.progress) hooks.progress->finish();

  a.rowCount = rowCount;
  a.degreesOfFreedom = degreesOfFreedom;
  a.tailProbability = tail;
  // Doubled back from the tail actually used, so a defaulted level is reported as about .05 while
  // choices keeps the value passed in.
  a.twoSidedLevel = storeAs<T>(2 * Ext{tail});
  a.criticalR = criticalR;
  a.tValue = t;
  a.toleranceFactor = toleranceFactor;
  a.absolute = finished(absolute);
  a.percent = finished(percent);
  return a;
}

}  // namespace

Analysis Analyse(std::span<const double> standard, std::span<const double> tested, const AnalysisChoices& choices,
                 const AnalysisHooks& hooks) {
  // buildErrors takes its count from standard and indexes tested with it, so unequal lengths would
  // read out of bounds.
  ERRSCOPE_EXPECTS(standard.size() == tested.size() && standard.size() >= MinimumObservations);
  if (choices.precision == ValuePrecision::Single) return analyseAs<float>(standard, tested, choices, hooks);
  return analyseAs<double>(standard, tested, choices, hooks);
}

}  // namespace errscope
