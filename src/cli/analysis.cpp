#include "cli/analysis.h"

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

std::string placeOf(const AnalysisHooks& hooks, std::size_t i) {
  return hooks.place ? hooks.place(i) : "observation " + std::to_string(i + 1);
}

// What made the error of one observation fail.
std::string errorCause(float standard, float tested, bool percent, const std::string& place) {
  if (!percent) return "standard - tested on " + place + " is beyond the single-precision range";
  if (standard == 0 && standard == tested)
    return "the standard and the tested value are both 0 on " + place + ", so the percent error is 0/0";
  if (standard == 0) return "the standard is 0 on " + place + ", so percent errors are undefined";
  return "the percent error on " + place + " is beyond the single-precision range";
}

void buildErrors(std::span<const float> standard, std::span<const float> tested, Analysis& a,
                 const AnalysisHooks& hooks) {
  const std::size_t n = standard.size();
  a.absolute.errors.resize(n);
  a.percent.errors.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    bool percent = false;
    WithContext(
        [&] {
          a.absolute.errors[i] = AbsoluteError(standard[i], tested[i]);
          percent = true;
          a.percent.errors[i] = PercentError(a.absolute.errors[i], standard[i]);
        },
        [&] { return errorCause(standard[i], tested[i], percent, placeOf(hooks, i)); });
  }
}

void sortSeries(SeriesAnalysis& s, const char* step, ProgressBar* progress) {
  s.sorted = s.errors;
  if (progress) progress->start(step, ShellSortPasses(s.sorted.size()));
  ShellSort(s.sorted, [&](std::size_t pass) {
    if (progress) progress->update(pass);
  });
}

void correlate(SeriesAnalysis& s, const char* step, const char* series, ProgressBar* progress) {
  s.normalScores.assign(s.sorted.size(), 0.0f);
  if (progress) progress->start(step, s.sorted.size());
  s.correlation = WithContext(
      [&] {
        return CorrelateWithNormalScores(s.sorted, s.normalScores, [&](int i, float) {
          if (progress) progress->update(static_cast<std::size_t>(i));
        });
      },
      [&] { return std::string("while computing the normality coefficient of the ") + series + " errors"; });
}

void measure(SeriesAnalysis& s, const Analysis& a, const char* step, const char* series, ProgressBar* progress) {
  s.distributionFree = s.verdict == Normality::NonNormal;
  WithContext(
      [&] {
        if (s.distributionFree) {
          if (progress) progress->start(step, s.sorted.size());
          s.measures = DistributionFreeAccuracyMeasures(s.sorted, a.tValue, [&](int j) {
            if (progress) progress->update(static_cast<std::size_t>(j));
          });
        } else {
          s.measures = NormalAccuracyMeasures(s.sorted, a.tValue);
        }
        s.toleranceHalfWidth = ToleranceHalfWidth(s.measures.stdDev, a.toleranceFactor);
        s.meanSquareError = MeanSquareError(s.measures.bias, s.measures.stdDev);
      },
      [&] {
        return std::string("while computing the ") +
               (s.distributionFree ? "trimmed mean and jackknife" : "normal-theory measures") + " of the " + series +
               " errors";
      });
  s.biasSignificant = BiasIsSignificant(s.measures.bias, s.measures.confidenceHalfWidth);
}

// The normality table's critical value and the tolerance factor, by the
// dialogue's nearest-row rules (beyond the last tabled size, its last row).
void lookUpTables(Analysis& a, const AnalysisChoices& choices) {
  SingleMatrix normalityTable;
  FillNormalityTable(normalityTable, a.rowCount);
  a.criticalR =
      CriticalValueFor(normalityTable, NearestNormalityRow(normalityTable), a.rowCount, choices.normalityColumn);
  a.toleranceFactor = LookUpToleranceFactor(a.rowCount, choices.confidenceChoice, choices.proportionChoice).factor;
}

}  // namespace

Analysis Analyse(std::span<const float> standard, std::span<const float> tested, const AnalysisChoices& choices,
                 const AnalysisHooks& hooks) {
  ERRSCOPE_EXPECTS(standard.size() == tested.size() && standard.size() >= MinimumObservations);
  Analysis a;
  a.choices = choices;
  a.observations = standard.size();
  a.standard.assign(standard.begin(), standard.end());
  a.rowCount = store(static_cast<Ext>(a.observations));
  buildErrors(standard, tested, a, hooks);
  sortSeries(a.absolute, "sorting", hooks.progress);
  sortSeries(a.percent, "sorting", hooks.progress);
  correlate(a.absolute, "correlation", "absolute", hooks.progress);
  correlate(a.percent, "correlation", "percent", hooks.progress);
  lookUpTables(a, choices);
  for (SeriesAnalysis* s : {&a.absolute, &a.percent})
    s->verdict = ClassifySeries(s->correlation.r, a.criticalR, s->correlation.noSpread);

  a.degreesOfFreedom = store(Ext{a.rowCount} - 1);
  a.tailProbability = choices.twoSidedLevel > 0 ? store(Ext{choices.twoSidedLevel} / 2) : 0.025f;
  a.tValue = StudentTQuantile(a.tailProbability, a.degreesOfFreedom);
  measure(a.absolute, a, "jackknife", "absolute", hooks.progress);
  measure(a.percent, a, "jackknife", "percent", hooks.progress);
  if (hooks.progress) hooks.progress->finish();
  return a;
}

}  // namespace errscope
