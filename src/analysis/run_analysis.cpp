#include "analysis/run_analysis.h"

#include <cmath>
#include <type_traits>

#include "analysis/failure.h"
#include "analysis/steps.h"
#include "core/contract.h"

namespace errscope {

namespace {

std::string PlaceOf(const AnalysisHooks& hooks, std::size_t i) {
  return hooks.place ? hooks.place(i) : "observation " + std::to_string(i + 1);
}

std::string_view SeriesWord(ErrorSeries which) { return which == ErrorSeries::Absolute ? "absolute" : "percent"; }

// What made the errors of one observation fail.
std::string ErrorCause(double standard, double tested, bool inPercent, const std::string& place,
                       std::string_view range) {
  const std::string beyond = " is beyond the " + std::string(range) + " range";
  if (!inPercent) return "standard - tested on " + place + beyond;
  if (standard == 0 && tested == 0)
    return "the standard and the tested value are both 0 on " + place + ", so the percent error is 0/0";
  if (standard == 0) return "the standard is 0 on " + place + ", so percent errors are undefined";
  return "the percent error on " + place + beyond;
}

template <typename T>
void ComputeErrors(std::span<const T> standard, std::span<const T> tested, AnalysisSeries<T>& series,
                   const AnalysisHooks& hooks) {
  const std::string_view range = std::is_same_v<T, float> ? "single-precision" : "double-precision";
  const std::size_t n = standard.size();
  series.absolute.resize(n);
  series.percent.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const ObservationErrors<T> errors = WithContext(
        [&] { return ComputeObservationErrors<T>(standard[i], tested[i]); },
        [&] {
          // The absolute error fails only when it is itself beyond the range.
          const bool inPercent = std::isfinite(static_cast<T>(static_cast<Ext>(standard[i]) - tested[i]));
          return ErrorCause(standard[i], tested[i], inPercent, PlaceOf(hooks, i), range);
        });
    series.absolute[i] = errors.absolute;
    series.percent[i] = errors.percent;
  }
}

void Report(const AnalysisHooks& hooks, LongStep step, std::size_t done, std::size_t total) {
  if (hooks.progress) hooks.progress(step, done, total);
}

// The score buffer is the sorts' working space before it receives the scores.
template <typename T>
void SortBoth(AnalysisSeries<T>& series, const AnalysisHooks& hooks) {
  series.scores.resize(series.absolute.size());
  for (std::vector<T>* errors : {&series.absolute, &series.percent}) {
    const std::size_t passes = SortPasses<T>(errors->size());
    Report(hooks, LongStep::Sorting, 0, passes);
    SortErrors<T>(
        *errors, [&](std::size_t pass) { Report(hooks, LongStep::Sorting, pass, passes); }, series.scores);
  }
}

template <typename T>
void CorrelateBoth(AnalysisResult& result, AnalysisSeries<T>& series, const AnalysisHooks& hooks) {
  const std::size_t n = result.observations;
  FillNormalScores<T>(series.scores);
  for (const ErrorSeries which : {ErrorSeries::Absolute, ErrorSeries::Percent}) {
    const std::vector<T>& sorted = which == ErrorSeries::Absolute ? series.absolute : series.percent;
    Report(hooks, LongStep::Correlation, 0, n);
    WithContext(
        [&] {
          CorrelateErrors<T>(result.series(which), sorted, series.scores, [&](int i, T) {
            Report(hooks, LongStep::Correlation, static_cast<std::size_t>(i), n);
          });
        },
        [&] { return "while computing the normality coefficient of the " + std::string(SeriesWord(which)) + " errors"; });
  }
}

template <typename T>
void MeasureBoth(AnalysisResult& result, const AnalysisSeries<T>& series, const AnalysisHooks& hooks) {
  const std::size_t n = result.observations;
  for (const ErrorSeries which : {ErrorSeries::Absolute, ErrorSeries::Percent}) {
    SeriesResult& s = result.series(which);
    const std::vector<T>& sorted = which == ErrorSeries::Absolute ? series.absolute : series.percent;
    const bool distributionFree = s.method == AccuracyMethod::DistributionFree;
    if (distributionFree) Report(hooks, LongStep::Jackknife, 0, n);
    WithContext(
        [&] {
          MeasureErrors<T>(s, sorted, result, [&](int pass) {
            Report(hooks, LongStep::Jackknife, static_cast<std::size_t>(pass), n);
          });
        },
        [&] {
          return std::string("while computing the ") +
                 (distributionFree ? "trimmed mean and jackknife" : "normal-theory measures") + " of the " +
                 std::string(SeriesWord(which)) + " errors";
        });
  }
}

}  // namespace

template <typename T>
AnalysisResult RunAnalysis(const AnalysisRequest& request, std::span<const T> standard, std::span<const T> tested,
                           AnalysisSeries<T>& series, const AnalysisHooks& hooks) {
  ERRSCOPE_EXPECTS(standard.size() == tested.size() && standard.size() >= MinimumRows);
  const AnalysisChoices& choices = request.choices;
  AnalysisResult result =
      BeginAnalysis(choices.precision, request.file, request.standard, request.tested, standard.size());
  result.singleBeyondDialogue = choices.precision == Precision::Single && request.fields > 0 &&
                                !DialogueCouldHold(standard.size(), request.fields);
  ComputeErrors<T>(standard, tested, series, hooks);
  SortBoth(series, hooks);
  CorrelateBoth(result, series, hooks);
  SingleMatrix table;
  SetCriticalValue<T>(result, choices.normalityReference, table);
  ClassifyErrors(result);
  SetTwoSidedLevel<T>(result, choices.twoSidedLevel);
  MeasureBoth(result, series, hooks);
  LoadToleranceTable(table, Store(static_cast<Ext>(result.observations)));
  SetToleranceFactor<T>(result, choices.confidenceReference, choices.proportionReference, table);
  FinishErrors<T>(result);
  return result;
}

template AnalysisResult RunAnalysis<float>(const AnalysisRequest&, std::span<const float>, std::span<const float>,
                                           AnalysisSeries<float>&, const AnalysisHooks&);
template AnalysisResult RunAnalysis<double>(const AnalysisRequest&, std::span<const double>, std::span<const double>,
                                            AnalysisSeries<double>&, const AnalysisHooks&);

}  // namespace errscope
