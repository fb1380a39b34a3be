// Every step the user waits on, on the largest file the array limits allow
// (5,460 observations of 2 fields, both error series non-normal).  Stages run
// over a Console on a terminal that draws nothing, so their progress lines are
// screen-model updates (the …Stream variants over one that shows none, as
// the stream terminal: there the lines are kept and only the last is drawn);
// stages that ask run over a StreamTerminal on string streams.  Budget: each
// well under 100 ms.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>
#include <vector>

#include "analysis/steps.h"
#include "console/console.h"
#include "console/stream_terminal.h"
#include "dialogue/analysis_state.h"
#include "dialogue/build_error_series.h"
#include "dialogue/file_dialogue.h"
#include "dialogue/normality_stage.h"
#include "dialogue/series_accuracy.h"
#include "dialogue/tolerance_menus.h"
#include "support/largest_file.h"
#include "support/null_terminal.h"
#include "tests/support/analysis_states.h"

namespace errscope::bench {
namespace {

constexpr float N = LargestObservations;

// The state of a reuse pass on the largest file right after the field
// selection (name, layout and field names known, the series arrays created,
// fields 1 and 2 chosen, the result begun and the default level put), over a
// console that draws nothing.  Later stages start from SortedSeries().
class Pass : public benchmark::Fixture {
 public:
  void SetUp(const benchmark::State&) override {
    state = AnalysisState{};
    testing::putDataFile(state, (LargestFilesDirectory() / LargestFileName).string(), N, LargestFieldCount);
    testing::putFieldNames(state, {"standard", "tested"});
    testing::createSeriesArrays(state);
    testing::chooseFields(state, 1, 2);
    testing::beginResult(state);
    testing::putDefaultLevel(state);
  }

  // The error series built and sorted, and both judged non-normal.
  void SortedSeries() {
    BuildErrorSeries(state, console);
    state.Result.absolute.method = state.Result.percent.method = AccuracyMethod::DistributionFree;
  }

  // The errors of each observation in file order, as BuildErrorSeries computes them.
  std::vector<ObservationErrors<float>> ErrorsInFileOrder() {
    BuildErrorSeries(state, console);
    std::vector<ObservationErrors<float>> errors;
    for (int i = 1; i <= LargestObservations; ++i)
      errors.push_back(ComputeObservationErrors<float>(state.StandardValues(i), state.TestedValues(i)));
    return errors;
  }

  // Times a stage that asks questions, over a fresh stream terminal answered
  // from `answers` on every iteration.
  template <typename Stage>
  void TimeAnswered(benchmark::State& bench, const std::string& answers, Stage stage) {
    for (auto _ : bench) {
      std::istringstream in(answers);
      std::ostringstream out;
      StreamTerminal answered(in, out);
      Console asking(answered);
      stage(asking);
    }
  }

  AnalysisState state;
  NullTerminal terminal;
  Console console{terminal};
};

BENCHMARK_DEFINE_F(Pass, CountRows)(benchmark::State& bench) {
  for (auto _ : bench) {
    console.clear();
    CountDataRows(state, console);
  }
  if (state.RowCount != N) bench.SkipWithError("row count differs from the file's");
}
BENCHMARK_REGISTER_F(Pass, CountRows)->Unit(benchmark::kMillisecond);

// LoadDataFile on a reuse pass: the field table and the fill of DataMatrix.
void LoadMatrix(Pass& pass, benchmark::State& bench) {
  for (auto _ : bench) {
    (void)LoadDataFile(pass.state, pass.console);
    benchmark::DoNotOptimize(pass.state.DataMatrix(LargestObservations, LargestFieldCount));
  }
}
BENCHMARK_DEFINE_F(Pass, LoadDataMatrix)(benchmark::State& bench) { LoadMatrix(*this, bench); }
BENCHMARK_REGISTER_F(Pass, LoadDataMatrix)->Unit(benchmark::kMillisecond);
// The same where the terminal shows no progress lines (stream mode): only the last is drawn.
BENCHMARK_DEFINE_F(Pass, LoadDataMatrixStream)(benchmark::State& bench) {
  terminal.progressShown = false;
  LoadMatrix(*this, bench);
}
BENCHMARK_REGISTER_F(Pass, LoadDataMatrixStream)->Unit(benchmark::kMillisecond);

// The file read, both error series and both Shell sorts, as the user waits on them.
BENCHMARK_DEFINE_F(Pass, BuildErrorSeries)(benchmark::State& bench) {
  for (auto _ : bench) {
    console.clear();
    BuildErrorSeries(state, console);
    benchmark::DoNotOptimize(state.RelativeErrors(LargestObservations));
  }
}
BENCHMARK_REGISTER_F(Pass, BuildErrorSeries)->Unit(benchmark::kMillisecond);

// The steps of that stage on data in memory: both errors of every
// observation, then a sort of each series from file order.
BENCHMARK_DEFINE_F(Pass, KernelErrorSeries)(benchmark::State& bench) {
  SortedSeries();
  std::vector<ObservationErrors<float>> errors(LargestObservations);
  for (auto _ : bench) {
    for (int i = 1; i <= LargestObservations; ++i)
      errors[static_cast<std::size_t>(i - 1)] =
          ComputeObservationErrors<float>(state.StandardValues(i), state.TestedValues(i));
    benchmark::DoNotOptimize(errors.data());
  }
}
BENCHMARK_REGISTER_F(Pass, KernelErrorSeries)->Unit(benchmark::kMicrosecond);

BENCHMARK_DEFINE_F(Pass, KernelSortBoth)(benchmark::State& bench) {
  const std::vector<ObservationErrors<float>> errors = ErrorsInFileOrder();
  std::vector<float> absolute, percent;
  for (auto _ : bench) {
    absolute.clear();
    percent.clear();
    for (const ObservationErrors<float>& e : errors) {
      absolute.push_back(e.absolute);
      percent.push_back(e.percent);
    }
    SortErrors<float>(absolute);
    SortErrors<float>(percent);
    benchmark::DoNotOptimize(absolute.data());
    benchmark::DoNotOptimize(percent.data());
  }
}
BENCHMARK_REGISTER_F(Pass, KernelSortBoth)->Unit(benchmark::kMicrosecond);

// The normal scores and both probability-plot correlations, each with its
// progress line redrawn per element, as RunNormalityTest computes them.
void Correlations(Pass& pass, benchmark::State& bench) {
  AnalysisState& state = pass.state;
  pass.SortedSeries();
  state.ProgressRow = 8;
  for (auto _ : bench) {
    ComputeNormalScores(state);
    for (const ErrorSeries which : {ErrorSeries::Absolute, ErrorSeries::Percent}) {
      const SingleArray& series = which == ErrorSeries::Absolute ? state.AbsoluteErrors : state.RelativeErrors;
      for (int i = 1; i <= LargestObservations; ++i) state.WorkErrors(i) = series(i);
      ComputeNormalityCorrelation(state, pass.console, state.Result.series(which));
      benchmark::DoNotOptimize(state.Result.series(which).r);
    }
  }
}
BENCHMARK_DEFINE_F(Pass, BothCorrelations)(benchmark::State& bench) { Correlations(*this, bench); }
BENCHMARK_REGISTER_F(Pass, BothCorrelations)->Unit(benchmark::kMillisecond);
BENCHMARK_DEFINE_F(Pass, BothCorrelationsStream)(benchmark::State& bench) {
  terminal.progressShown = false;
  Correlations(*this, bench);
}
BENCHMARK_REGISTER_F(Pass, BothCorrelationsStream)->Unit(benchmark::kMillisecond);

// The normality table and the level menu, answered with .05.
BENCHMARK_DEFINE_F(Pass, NormalityTable)(benchmark::State& bench) {
  TimeAnswered(bench, "6\n", [&](Console& asking) {
    SelectCriticalR(state, asking);
    benchmark::DoNotOptimize(state.Result.criticalR);
  });
}
BENCHMARK_REGISTER_F(Pass, NormalityTable)->Unit(benchmark::kMillisecond);

// The distribution-free measures of one series (a jackknife) with its heading
// and progress line, as the program runs them for non-normal errors; the
// program runs the two back to back.
void Accuracy(Pass& pass, benchmark::State& bench, ErrorSeries which) {
  pass.SortedSeries();
  for (auto _ : bench) {
    pass.console.clear();
    ComputeSeriesAccuracy(pass.state, pass.console, which);
    benchmark::DoNotOptimize(pass.state.Result.series(which).stdDev);
  }
}
BENCHMARK_DEFINE_F(Pass, AccuracyAbsolute)(benchmark::State& bench) { Accuracy(*this, bench, ErrorSeries::Absolute); }
BENCHMARK_REGISTER_F(Pass, AccuracyAbsolute)->Unit(benchmark::kMillisecond);
BENCHMARK_DEFINE_F(Pass, AccuracyPercent)(benchmark::State& bench) { Accuracy(*this, bench, ErrorSeries::Percent); }
BENCHMARK_REGISTER_F(Pass, AccuracyPercent)->Unit(benchmark::kMillisecond);
BENCHMARK_DEFINE_F(Pass, AccuracyAbsoluteStream)(benchmark::State& bench) {
  terminal.progressShown = false;
  Accuracy(*this, bench, ErrorSeries::Absolute);
}
BENCHMARK_REGISTER_F(Pass, AccuracyAbsoluteStream)->Unit(benchmark::kMillisecond);
BENCHMARK_DEFINE_F(Pass, AccuracyPercentStream)(benchmark::State& bench) {
  terminal.progressShown = false;
  Accuracy(*this, bench, ErrorSeries::Percent);
}
BENCHMARK_REGISTER_F(Pass, AccuracyPercentStream)->Unit(benchmark::kMillisecond);

// The tolerance table load with its progress line and the two questions,
// answered .95 and 95 %.
BENCHMARK_DEFINE_F(Pass, ToleranceTable)(benchmark::State& bench) {
  TimeAnswered(bench, "3\n3\n", [&](Console& asking) {
    SelectToleranceFactor(state, asking);
    benchmark::DoNotOptimize(state.Result.toleranceFactor);
  });
}
BENCHMARK_REGISTER_F(Pass, ToleranceTable)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace errscope::bench
