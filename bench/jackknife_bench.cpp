// The jackknife of the largest series the array limits allow (5,460 values)
// by each method, all giving the same bits: every pass summed afresh, the
// passes continued from the shared prefix, and the shared prefix with 32
// passes at a time in AVX2 registers (the shared prefix again on a processor
// without AVX2 and FMA).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "stats/jackknife.h"
#include "support/largest_file.h"

namespace errscope::bench {
namespace {

// The errors of the largest file, sorted: exponential quantiles with mean 8,
// shifted to mean 0.
std::vector<float> exponentialSeries(int n) {
  std::vector<float> errors;
  for (int k = 0; k < n; ++k) errors.push_back(static_cast<float>(-8.0 * std::log1p(-(k + 0.5) / n) - 8.0));
  return errors;
}

void BM_Jackknife(benchmark::State& bench, JackknifeMethod method) {
  const std::vector<float> errors = exponentialSeries(LargestObservations);
  int passes = 0;
  for (auto _ : bench) {
    benchmark::DoNotOptimize(Jackknife(errors, [&](int j) { passes = j; }, method));
    benchmark::DoNotOptimize(passes);
  }
}
BENCHMARK_CAPTURE(BM_Jackknife, Literal, JackknifeMethod::Literal)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Jackknife, SharedPrefix, JackknifeMethod::SharedPrefix)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Jackknife, Vector, JackknifeMethod::Vector)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace errscope::bench
