// Every step the user waits on, on the largest file the array limits allow
// (5,460 observations of 2 fields, both error series non-normal).  Stages run
// over a Console on a terminal that draws nothing, so their progress lines are
// screen-model updates; stages that ask run over a StreamTerminal on string
// streams.  Budget: each well under 100 ms.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/stream_terminal.h"
#include "dialogue/analysis_state.h"
#include "dialogue/build_error_series.h"
#include "dialogue/file_dialogue.h"
#include "dialogue/normality_stage.h"
#include "dialogue/series_accuracy.h"
#include "dialogue/tolerance_menus.h"
#include "driver/program_flow.h"
#include "stats/error_series.h"
#include "stats/shell_sort.h"
#include "support/largest_file.h"
#include "support/null_terminal.h"
#include "tables/normality_table.h"
#include "tables/tolerance_table.h"
#include "tests/support/analysis_states.h"

namespace errscope::bench {
namespace {

constexpr float N = LargestObservations;

// The state of a reuse pass right after the file dialogue: name, layout and
// field names known, the series arrays created, fields 1 and 2 chosen.
AnalysisState dialogueDoneState() {
  AnalysisState state;
  testing::putDataFile(state, (LargestFilesDirectory() / LargestFileName).string(), N, LargestFieldCount);
  testing::putFieldNames(state, {"standard", "tested"});
  testing::createSeriesArrays(state);
  testing::chooseFields(state, 1, 2);
  testing::putDefaultLevel(state);
  return state;
}

// The state after the error series are built and sorted.
AnalysisState sortedSeriesState() {
  AnalysisState state = dialogueDoneState();
  NullTerminal terminal;
  Console console(terminal);
  BuildErrorSeries(state, console);
  return state;
}

// The standard and tested values in file order, as BuildErrorSeries read them.
struct UnsortedSeries {
  std::vector<float> standard, tested;
};
UnsortedSeries unsortedSeries() {
  const AnalysisState state = sortedSeriesState();
  const auto standard = state.StandardValues.oneTo(N), tested = state.TestedValues.oneTo(N);
  return {{standard.begin(), standard.end()}, {tested.begin(), tested.end()}};
}

void StepCountRows(benchmark::State& bench) {
  AnalysisState state = dialogueDoneState();
  NullTerminal terminal;
  Console console(terminal);
  for (auto _ : bench) {
    console.clear();
    CountDataRows(state, console);
  }
  if (state.RowCount != N) bench.SkipWithError("row count differs from the file's");
}
BENCHMARK(StepCountRows)->Unit(benchmark::kMillisecond);

// LoadDataFile on a reuse pass: the field table and the fill of DataMatrix.
void StepLoadDataMatrix(benchmark::State& bench) {
  AnalysisState state = dialogueDoneState();
  NullTerminal terminal;
  Console console(terminal);
  for (auto _ : bench) {
    (void)LoadDataFile(state, console);
    benchmark::DoNotOptimize(state.DataMatrix(LargestObservations, LargestFieldCount));
  }
}
BENCHMARK(StepLoadDataMatrix)->Unit(benchmark::kMillisecond);

// The file read, both error series and both Shell sorts, as the user waits on them.
void StepBuildErrorSeries(benchmark::State& bench) {
  AnalysisState state = dialogueDoneState();
  NullTerminal terminal;
  Console console(terminal);
  for (auto _ : bench) {
    console.clear();
    BuildErrorSeries(state, console);
    benchmark::DoNotOptimize(state.RelativeErrors(LargestObservations));
  }
}
BENCHMARK(StepBuildErrorSeries)->Unit(benchmark::kMillisecond);

// The kernels of that step on data in memory: both error series, then a
// Shell sort of each from file order.
void KernelErrorSeries(benchmark::State& bench) {
  const UnsortedSeries input = unsortedSeries();
  std::vector<float> absolute(input.standard.size()), percent(input.standard.size());
  for (auto _ : bench) {
    for (std::size_t i = 0; i < absolute.size(); ++i) {
      absolute[i] = AbsoluteError(input.standard[i], input.tested[i]);
      percent[i] = PercentError(absolute[i], input.standard[i]);
    }
    benchmark::DoNotOptimize(percent.data());
  }
}
BENCHMARK(KernelErrorSeries)->Unit(benchmark::kMicrosecond);

void KernelShellSortBoth(benchmark::State& bench) {
  const UnsortedSeries input = unsortedSeries();
  std::vector<float> absoluteInFileOrder(input.standard.size()), percentInFileOrder(input.standard.size());
  for (std::size_t i = 0; i < input.standard.size(); ++i) {
    absoluteInFileOrder[i] = AbsoluteError(input.standard[i], input.tested[i]);
    percentInFileOrder[i] = PercentError(absoluteInFileOrder[i], input.standard[i]);
  }
  std::vector<float> work;
  for (auto _ : bench) {
    work = absoluteInFileOrder;
    ShellSort(work);
    benchmark::DoNotOptimize(work.data());
    work = percentInFileOrder;
    ShellSort(work);
    benchmark::DoNotOptimize(work.data());
  }
}
BENCHMARK(KernelShellSortBoth)->Unit(benchmark::kMicrosecond);

// Both probability-plot correlations, each with its progress line redrawn
// per element, as RunNormalityTest computes them.
void StepBothCorrelations(benchmark::State& bench) {
  AnalysisState state = sortedSeriesState();
  state.ProgressRow = 8;
  NullTerminal terminal;
  Console console(terminal);
  for (auto _ : bench) {
    for (const SingleArray* series : {&state.AbsoluteErrors, &state.RelativeErrors}) {
      for (int i = 1; i <= LargestObservations; ++i) state.WorkErrors(i) = (*series)(i);
      ComputeNormalityCorrelation(state, console);
      benchmark::DoNotOptimize(state.CorrelationR);
    }
  }
}
BENCHMARK(StepBothCorrelations)->Unit(benchmark::kMillisecond);

// Times a stage that asks questions, over a fresh stream terminal answered
// from `answers` on every iteration.
template <typename Stage>
void timeAnsweredStage(benchmark::State& bench, const std::string& answers, Stage stage) {
  for (auto _ : bench) {
    std::istringstream in(answers);
    std::ostringstream out;
    StreamTerminal terminal(in, out);
    Console console(terminal);
    stage(console);
  }
}

// The normality table load and the level menu, answered with .05.
void StepNormalityTable(benchmark::State& bench) {
  AnalysisState state = dialogueDoneState();
  timeAnsweredStage(bench, "6\n", [&](Console& console) {
    SelectCriticalR(state, console, N);
    benchmark::DoNotOptimize(state.CriticalR);
  });
}
BENCHMARK(StepNormalityTable)->Unit(benchmark::kMillisecond);

// The distribution-free measures of one series (a jackknife) with its heading
// and progress line, as the program runs them for non-normal errors; the
// program runs the two back to back.
void StepAccuracy(benchmark::State& bench, SingleArray AnalysisState::*series, const char* label) {
  AnalysisState state = sortedSeriesState();
  NullTerminal terminal;
  Console console(terminal);
  for (auto _ : bench) {
    console.clear();
    const AccuracyMeasures results = ComputeSeriesAccuracy(state, console, state.*series, "Y", label);
    benchmark::DoNotOptimize(results);
  }
}
BENCHMARK_CAPTURE(StepAccuracy, absolute, &AnalysisState::AbsoluteErrors, "ABSOLUTE")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StepAccuracy, percent, &AnalysisState::RelativeErrors, "RELATIVE")->Unit(benchmark::kMillisecond);

// The tolerance table load with its progress line and the two questions,
// answered .95 and 95 %.
void StepToleranceTable(benchmark::State& bench) {
  AnalysisState state = dialogueDoneState();
  timeAnsweredStage(bench, "3\n3\n", [&](Console& console) {
    SelectToleranceFactor(state, console, N);
    benchmark::DoNotOptimize(state.ToleranceFactor);
  });
}
BENCHMARK(StepToleranceTable)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace errscope::bench
