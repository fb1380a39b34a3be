#include "analysis/run_analysis.h"

#include <atomic>
#include <cmath>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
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

// Observations a task of ComputeErrors takes.
constexpr std::size_t ErrorsPerTask = std::size_t{1} << 16;
// The series run side by side from this many observations; below, threads
// would cost more to wake than the series take.
constexpr std::size_t SeriesSideBySideFrom = 8192;

// Each task stops at its first failure and ParallelFor rethrows the failure
// of the lowest task, so the failure is that of the first observation that
// fails, as on one thread.
template <typename T>
void ComputeErrors(std::span<const T> standard, std::span<const T> tested, const SeriesPlaces<T>& series,
                   const AnalysisHooks& hooks, bool percentPlaceholders, int decimals) {
  const std::string_view range = std::is_same_v<T, float> ? "single-precision" : "double-precision";
  const std::size_t n = standard.size();
  // One loop for each way of computing, so that the binary values' loop
  // stays as tight as it is without the decimals.
  const auto computeAll = [&](auto compute) {
    ForEachPart(hooks.parallel, n, ErrorsPerTask, [&](std::size_t begin, std::size_t end) {
      for (std::size_t i = begin; i < end; ++i) {
        const ObservationErrors<T> errors = WithContext(
            [&] { return compute(standard[i], tested[i], !(percentPlaceholders && standard[i] == 0)); },
            [&] {
              // The absolute error fails only when it is itself beyond the range.
              const bool inPercent = std::isfinite(static_cast<T>(static_cast<Ext>(standard[i]) - tested[i]));
              return ErrorCause(standard[i], tested[i], inPercent, PlaceOf(hooks, i), range);
            });
        series.absolute[i] = errors.absolute;
        series.percent[i] = errors.percent;
      }
    });
  };
  if constexpr (std::is_same_v<T, double>) {
    if (decimals >= 0) {
      computeAll([decimals](double s, double t, bool percent) { return ComputeDecimalErrors(s, t, decimals, percent); });
      return;
    }
  }
  computeAll([](T s, T t, bool percent) { return ComputeObservationErrors<T>(s, t, percent); });
}

// One long step over both series, reported as one count of `total`: each
// series stores its own count, and the thread that runs the analysis reports
// their sum whenever it advances (the other threads only store theirs), so
// the count never goes back and the hook never runs on a worker thread.
class StepProgress {
 public:
  StepProgress(const AnalysisHooks& hooks, LongStep step, std::size_t total)
      : hooks_(hooks), step_(step), total_(total), caller_(std::this_thread::get_id()) {
    if (hooks_.progress) hooks_.progress(step_, 0, total_);
  }
  // Series `which` (0 absolute, 1 percent) has done `done`.
  void advance(std::size_t which, std::size_t done) {
    if (!hooks_.progress) return;
    done_[which].store(done, std::memory_order_relaxed);
    if (std::this_thread::get_id() != caller_) return;
    const std::lock_guard lock(reporting_);
    report();
  }
  // The last count, once both series are done (on the calling thread).
  void finish() {
    if (!hooks_.progress) return;
    const std::lock_guard lock(reporting_);
    report();
  }

 private:
  void report() {
    const std::size_t done = done_[0].load(std::memory_order_relaxed) + done_[1].load(std::memory_order_relaxed);
    if (done <= reported_) return;
    reported_ = done;
    hooks_.progress(step_, done, total_);
  }

  const AnalysisHooks& hooks_;
  const LongStep step_;
  const std::size_t total_;
  const std::thread::id caller_;
  std::atomic<std::size_t> done_[2] = {0, 0};
  std::mutex reporting_;
  std::size_t reported_ = 0;
};

constexpr ErrorSeries BothSeries[] = {ErrorSeries::Absolute, ErrorSeries::Percent};

template <typename T>
std::span<T> ErrorsOf(const SeriesPlaces<T>& series, std::size_t which) {
  return which == 0 ? series.absolute : series.percent;
}

// The places of the arrays: those given, else the series' vectors made the
// series' length.
template <typename T>
SeriesPlaces<T> PlacesFor(const SeriesPlaces<T>& given, AnalysisSeries<T>& series, std::size_t n) {
  const auto place = [n](std::span<T> span, SeriesValues<T>& own) {
    if (span.size() == n) return span;
    own.resize(n);
    return std::span<T>(own);
  };
  return {place(given.absolute, series.absolute), place(given.percent, series.percent),
          place(given.scores, series.scores)};
}

// step(0) for the absolute series and step(1) for the percent one: side by
// side on the hooks' threads, or one after the other.  A failure of the
// absolute series comes first, as on one thread.
template <typename Step>
void ForBothSeries(const AnalysisHooks& hooks, std::size_t n, const Step& step) {
  if (n >= SeriesSideBySideFrom)
    hooks.parallel.run(2, step);
  else
    ParallelFor().run(2, step);
}

// In double precision the radix sorts take turns, each on every thread, with
// the score buffer as their working space before it receives the scores;
// Shell sort needs none, and its two series sort side by side.
template <typename T>
void SortBoth(const SeriesPlaces<T>& series, const AnalysisHooks& hooks) {
  const std::size_t n = series.absolute.size();
  const std::size_t passes = SortPasses<T>(n);
  StepProgress progress(hooks, LongStep::Sorting, 2 * passes);
  const auto sort = [&](std::size_t which) {
    SortErrors<T>(
        ErrorsOf(series, which), [&](std::size_t pass) { progress.advance(which, pass); }, series.scores,
        hooks.parallel);
  };
  if constexpr (std::is_same_v<T, float>)
    ForBothSeries(hooks, n, sort);
  else
    ParallelFor().run(2, sort);
  progress.finish();
}

template <typename T>
void CorrelateBoth(AnalysisResult& result, const SeriesPlaces<T>& series, const AnalysisHooks& hooks) {
  const std::size_t n = result.observations;
  FillNormalScores<T>(series.scores, hooks.parallel);
  StepProgress progress(hooks, LongStep::Correlation, 2 * n);
  ForBothSeries(hooks, n, [&](std::size_t which) {
    WithContext(
        [&] {
          CorrelateErrors<T>(
              result.series(BothSeries[which]), ErrorsOf(series, which), series.scores,
              [&](int i, T) { progress.advance(which, static_cast<std::size_t>(i)); }, hooks.parallel);
        },
        [&] {
          return "while computing the normality coefficient of the " +
                 std::string(SeriesWord(BothSeries[which])) + " errors";
        });
  });
  progress.finish();
}

template <typename T>
void MeasureBoth(AnalysisResult& result, const SeriesPlaces<T>& series, const AnalysisHooks& hooks) {
  const std::size_t n = result.observations;
  // Only the jackknife reports its progress; a series measured by normal
  // theory counts as done at once.
  std::size_t jackknifed = 0;
  for (const ErrorSeries which : BothSeries)
    jackknifed += result.series(which).method == AccuracyMethod::DistributionFree ? 1 : 0;
  std::optional<StepProgress> progress;
  if (jackknifed > 0) progress.emplace(hooks, LongStep::Jackknife, jackknifed * n);
  ForBothSeries(hooks, n, [&](std::size_t which) {
    SeriesResult& s = result.series(BothSeries[which]);
    const bool distributionFree = s.method == AccuracyMethod::DistributionFree;
    // The jackknifed series's count: the second one's starts where the first one's ends.
    const std::size_t slot = jackknifed == 2 ? which : 0;
    std::function<void(int)> advance;
    if (distributionFree) advance = [&](int pass) { progress->advance(slot, static_cast<std::size_t>(pass)); };
    WithContext([&] { MeasureErrors<T>(s, ErrorsOf(series, which), result, advance, hooks.parallel); },
        [&] {
          return std::string("while computing the ") +
                 (distributionFree ? "trimmed mean and jackknife" : "normal-theory measures") + " of the " +
                 std::string(SeriesWord(BothSeries[which])) + " errors";
        });
  });
  if (progress) progress->finish();
}

// Which of the last results overflowed, for the message: the tolerance
// half-width (factor × standard deviation) or the mean square error (bias² +
// standard deviation², whose squares overflow long before the errors do).
template <typename T>
std::string FinishCause(const AnalysisResult& result) {
  const std::string range = std::is_same_v<T, float> ? "single-precision" : "double-precision";
  for (const ErrorSeries which : BothSeries) {
    const SeriesResult& s = result.series(which);
    const std::string series = " of the " + std::string(SeriesWord(which)) + " errors";
    const Ext sd = static_cast<Ext>(ValueAs<T>(s.stdDev)), bias = static_cast<Ext>(ValueAs<T>(s.bias));
    if (std::isinf(static_cast<T>(sd * static_cast<Ext>(ValueAs<T>(result.toleranceFactor)))))
      return "the tolerance half-width" + series + " (tolerance factor x standard deviation) is beyond the " + range +
             " range";
    if (std::isinf(static_cast<T>(bias * bias + sd * sd)))
      return "the mean square error" + series + " (bias squared + standard deviation squared) is beyond the " + range +
             " range: the errors' squares exceed it";
  }
  return "while computing the tolerance intervals and the mean square errors";
}

}  // namespace

template <typename T>
AnalysisResult RunAnalysis(const AnalysisRequest& request, std::span<const T> standard, std::span<const T> tested,
                           AnalysisSeries<T>& kept, const AnalysisHooks& hooks, const SeriesPlaces<T>& places) {
  ERRSCOPE_EXPECTS(standard.size() == tested.size() && standard.size() >= MinimumRows);
  const AnalysisChoices& choices = request.choices;
  AnalysisResult result = BeginAnalysis<T>(request.file, request.standard, request.tested, standard.size());
  result.singleBeyondDialogue =
      std::is_same_v<T, float> && request.fields > 0 && !DialogueCouldHold(standard.size(), request.fields);
  const SeriesPlaces<T> series = PlacesFor(places, kept, standard.size());
  ComputeErrors<T>(standard, tested, series, hooks, request.percentPlaceholders, request.decimals);
  SortBoth(series, hooks);
  CorrelateBoth(result, series, hooks);
  SingleMatrix table;
  SetCriticalValue<T>(result, choices.normalityReference, table);
  ClassifyErrors(result);
  SetTwoSidedLevel<T>(result, choices.twoSidedLevel);
  MeasureBoth(result, series, hooks);
  LoadToleranceTable(table, Store(static_cast<Ext>(result.observations)));
  SetToleranceFactor<T>(result, choices.confidenceReference, choices.proportionReference, table);
  WithContext([&] { FinishErrors<T>(result); }, [&] { return FinishCause<T>(result); });
  return result;
}

template AnalysisResult RunAnalysis<float>(const AnalysisRequest&, std::span<const float>, std::span<const float>,
                                           AnalysisSeries<float>&, const AnalysisHooks&, const SeriesPlaces<float>&);
template AnalysisResult RunAnalysis<double>(const AnalysisRequest&, std::span<const double>, std::span<const double>,
                                            AnalysisSeries<double>&, const AnalysisHooks&,
                                            const SeriesPlaces<double>&);

}  // namespace errscope
