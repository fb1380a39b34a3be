// The double path at size: 10^6 and 10^7 observations whose errors follow
// Student's t with 2 degrees of freedom (generated at run time, never
// stored), both series through the distribution-free measures, one thread.
// The goals: 10^6 in at most 0.15 s, 10^7 in at most 2.5 s.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <vector>

#include "stats/accurate_measures.h"
#include "stats/error_series.h"
#include "stats/exact_normal_scores.h"
#include "stats/exact_quantiles.h"
#include "stats/total_order_sort.h"

namespace errscope {
namespace {

// Times the work on both error series twice over: as one run from observations to measures, and
// stage by stage on inputs prepared beforehand. Both benchmarks draw on the same observations,
// kept per size in a function-local static map, and a second such map holds the prepared stage
// inputs built from them. Neither map is locked, so the benchmarks have to stay on one thread.
// Each series is sorted before it is correlated with the normal scores or measured.
struct Observations {
  std::vector<double> standard, tested;
};

// Standards between 50 and 150, tested values off by t₂ errors (the inverse
// of the t₂ distribution function, (2u − 1)/√(2u(1 − u))), made once per size.
const Observations& StudentT2Observations(std::size_t n) {
  // A map's elements stay put when others are inserted, so a reference handed out for one size
  // survives the making of the next.
  static std::map<std::size_t, Observations> made;
  Observations& o = made[n];
  if (o.standard.empty()) {
    // Seeding with the size makes each run repeatable, but the smaller set is not a prefix of the
    // larger.
    std::mt19937_64 random(n);
    std::uniform_real_distribution<double> unit(0, 1);
    for (std::size_t i = 0; i < n; ++i) {
      const double standard = 50 + 100 * unit(random), u = unit(random);
      o.standard.push_back(standard);
      // For example, u = 0.5 gives an error of 0 and u = 0.9 gives 0.8/√0.18 ≈ 1.886.
      o.tested.push_back(standard - (2 * u - 1) / std::sqrt(2 * u * (1 - u)));
    }
  }
  return o;
}

struct Series {
  std::vector<double> absolute, percent;
};

Series ErrorsOf(const Observations& o) {
  const std::size_t n = o.standard.size();
  Series s{std::vector<double>(n), std::vector<double>(n)};
  for (std::size_t i = 0; i < n; ++i) {
    s.absolute[i] = AbsoluteError<double>(o.standard[i], o.tested[i]);
    // Works from the absolute error stored just above, so the two assignments cannot be swapped.
    s.percent[i] = PercentError<double>(s.absolute[i], o.standard[i]);
  }
  return s;
}

void BM_DoublePipeline(benchmark::State& bench) {
  const Observations& o = StudentT2Observations(static_cast<std::size_t>(bench.range(0)));
  const std::size_t n = o.standard.size();
  for (auto _ : bench) {
    // Rebuilt on every iteration because the sorts below work in place; its allocation counts in
    // the time, as does that of the scratch buffer.
    Series s = ErrorsOf(o);
    std::vector<double> scratch(n);
    SortByTotalOrder<double>(s.absolute, scratch);
    SortByTotalOrder<double>(s.percent, scratch);
    // The scores depend on n alone, so one set serves both series.
    const std::vector<double> scores = ExactNormalScores(n);
    benchmark::DoNotOptimize(CorrelateWithExactScores(s.absolute, scores));
    benchmark::DoNotOptimize(CorrelateWithExactScores(s.percent, scores));
    const double t = ExactStudentTQuantile(0.025, static_cast<double>(n - 1));
    benchmark::DoNotOptimize(AccurateDistributionFreeMeasures(s.absolute, t));
    benchmark::DoNotOptimize(AccurateDistributionFreeMeasures(s.percent, t));
  }
}
BENCHMARK(BM_DoublePipeline)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);

// The stages of the pipeline, each over both series, from inputs made once
// per size: the error series unsorted and sorted, and the normal scores.
struct StageInputs {
  Series unsorted, sorted;
  std::vector<double> scores;
};

const StageInputs& InputsOfSize(std::size_t n) {
  static std::map<std::size_t, StageInputs> made;
  StageInputs& inputs = made[n];
  // The scores are filled last, so an entry left half made by an exception is built again on the
  // next call.
  if (inputs.scores.empty()) {
    inputs.unsorted = ErrorsOf(StudentT2Observations(n));
    inputs.sorted = inputs.unsorted;
    SortByTotalOrder<double>(inputs.sorted.absolute);
    SortByTotalOrder<double>(inputs.sorted.percent);
    inputs.scores = ExactNormalScores(n);
  }
  return inputs;
}

enum class Stage { Errors, RadixSort, StandardSort, Scores, Correlations, DistributionFree };

void BM_DoubleStage(benchmark::State& bench, Stage stage) {
  const std::size_t n = static_cast<std::size_t>(bench.range(0));
  // Fetched before the loop, so preparing the inputs is never timed.
  const StageInputs& in = InputsOfSize(n);
  std::vector<double> scratch(n);
  for (auto _ : bench) {
    switch (stage) {
      case Stage::Errors:
        // The observations already exist by now, so this times the error computation and the
        // allocation of its result, plus a map lookup.
        benchmark::DoNotOptimize(ErrorsOf(StudentT2Observations(n)));
        break;
      case Stage::RadixSort:
      case Stage::StandardSort: {
        // Each sort must start from unsorted data, and the copy that provides it is kept out of
        // the time.
        bench.PauseTiming();
        Series s = in.unsorted;
        bench.ResumeTiming();
        for (std::vector<double>* v : {&s.absolute, &s.percent}) {
          if (stage == Stage::RadixSort)
            SortByTotalOrder<double>(*v, scratch);
          else
            std::sort(v->begin(), v->end(), TotalOrderLess<double>);
        }
        benchmark::DoNotOptimize(s);
        break;
      }
      case Stage::Scores:
        benchmark::DoNotOptimize(ExactNormalScores(n));
        break;
      case Stage::Correlations:
        benchmark::DoNotOptimize(CorrelateWithExactScores(in.sorted.absolute, in.scores));
        benchmark::DoNotOptimize(CorrelateWithExactScores(in.sorted.percent, in.scores));
        break;
      case Stage::DistributionFree:
        // 1.96 stands in for the t quantile the whole pipeline computes; with this many degrees of
        // freedom the two nearly coincide.
        benchmark::DoNotOptimize(AccurateDistributionFreeMeasures(in.sorted.absolute, 1.96));
        benchmark::DoNotOptimize(AccurateDistributionFreeMeasures(in.sorted.percent, 1.96));
        break;
    }
  }
}
// The second argument becomes part of the reported name, as in BM_DoubleStage/Errors/1000000, so a
// filter can pick out one stage.
BENCHMARK_CAPTURE(BM_DoubleStage, Errors, Stage::Errors)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DoubleStage, RadixSort, Stage::RadixSort)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DoubleStage, StandardSort, Stage::StandardSort)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DoubleStage, Scores, Stage::Scores)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DoubleStage, Correlations, Stage::Correlations)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DoubleStage, DistributionFree, Stage::DistributionFree)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace errscope
