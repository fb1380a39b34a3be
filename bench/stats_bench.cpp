// Accuracy routines on the largest series the array limits allow: a data
// matrix of 2 fields holds (5,460 + 1) × (2 + 1) single values in 65,536 bytes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "console/console.h"
#include "dialogue/analysis_state.h"
#include "dialogue/series_accuracy.h"
#include "stats/distribution_free.h"
#include "stats/jackknife.h"
#include "stats/normal_measures.h"
#include "stats/t_quantile.h"
#include "support/null_terminal.h"
#include "tests/support/analysis_states.h"

namespace errscope {
namespace {

constexpr int LargestSeries = 5460;

// A skewed, sorted, deterministic series: a cubic in the rank with a long
// right tail, as the errors of a model that overshoots now and then.
std::vector<float> skewedSeries(int n) {
  std::vector<float> errors(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const double u = (i + 0.5) / n;
    errors[static_cast<std::size_t>(i)] = static_cast<float>(50 * u * u * u - 2);
  }
  return errors;
}

// The errors of the largest file (bench/support/largest_file.cpp), sorted:
// exponential quantiles with mean 8, shifted to mean 0.
std::vector<float> exponentialSeries(int n) {
  std::vector<float> errors;
  for (int k = 0; k < n; ++k) errors.push_back(static_cast<float>(-8.0 * std::log1p(-(k + 0.5) / n) - 8.0));
  return errors;
}

// The jackknife by each method, all giving the same bits: every pass summed
// afresh, the passes continued from the shared prefix, and the shared prefix
// with 56 passes at a time in AVX2 registers (the shared prefix again on a
// processor without AVX2 and FMA).
void BM_Jackknife(benchmark::State& bench, JackknifeMethod method) {
  const std::vector<float> errors = exponentialSeries(LargestSeries);
  int passes = 0;
  for (auto _ : bench) {
    benchmark::DoNotOptimize(Jackknife<float>(errors, [&](int j) { passes = j; }, method));
    benchmark::DoNotOptimize(passes);
  }
}
BENCHMARK_CAPTURE(BM_Jackknife, Literal, JackknifeMethod::Literal)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Jackknife, SharedPrefix, JackknifeMethod::SharedPrefix)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Jackknife, Vector, JackknifeMethod::Vector)->Unit(benchmark::kMillisecond);

void BM_DistributionFreeKernel(benchmark::State& bench) {
  const std::vector<float> errors = skewedSeries(LargestSeries);
  for (auto _ : bench) {
    const AccuracyMeasures<float> m =
        DistributionFreeAccuracyMeasures<float>(errors, StudentTQuantile<float>(0.025f, LargestSeries - 1), [](int) {});
    benchmark::DoNotOptimize(m);
  }
}
BENCHMARK(BM_DistributionFreeKernel)->Unit(benchmark::kMillisecond);

void BM_DistributionFreeWithConsole(benchmark::State& bench) {
  const std::vector<float> errors = skewedSeries(LargestSeries);
  AnalysisState state;
  state.RowCount = LargestSeries;
  testing::beginResult(state);
  testing::putDefaultLevel(state);
  state.WorkErrors.create(LargestSeries);
  for (int i = 1; i <= LargestSeries; ++i) state.WorkErrors(i) = errors[static_cast<std::size_t>(i - 1)];
  bench::NullTerminal terminal;
  Console console(terminal);
  for (auto _ : bench) {
    console.locate(4, 1);
    ComputeDistributionFreeMeasures(state, console, state.Result.absolute);
    benchmark::DoNotOptimize(state.Result.absolute.stdDev);
  }
}
BENCHMARK(BM_DistributionFreeWithConsole)->Unit(benchmark::kMillisecond);

void BM_NormalMeasures(benchmark::State& bench) {
  const std::vector<float> errors = skewedSeries(LargestSeries);
  for (auto _ : bench)
    benchmark::DoNotOptimize(NormalAccuracyMeasures<float>(errors, StudentTQuantile<float>(0.025f, LargestSeries - 1)));
}
BENCHMARK(BM_NormalMeasures)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace errscope
