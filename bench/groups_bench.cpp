// 10^4 groups of 100 observations, one analysis each, side by side on this
// machine's cores through the library's AnalyseGroups (the command line's
// --by, R's by =): the budget is 2 s (bench/run.sh).  The errors follow
// Student's t with 2 degrees of freedom, so that most series go through the
// trimmed mean and the jackknife.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "analysis/analyse_groups.h"
#include "core/thread_pool.h"

namespace errscope {
namespace {

void BM_Groups(benchmark::State& state) {
  const std::size_t groups = 10'000, each = 100;
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<double> standard, tested;
  std::vector<std::uint32_t> groupOf;
  std::vector<std::string> names;
  for (std::size_t g = 0; g < groups; ++g) names.push_back("site " + std::to_string(g));
  for (std::size_t i = 0; i < groups * each; ++i) {
    const double s = 50 + 100 * unit(random);
    double u = unit(random);
    while (u == 0) u = unit(random);
    standard.push_back(s);
    tested.push_back(s - (2 * u - 1) / std::sqrt(2 * u * (1 - u)));
    groupOf.push_back(static_cast<std::uint32_t>(random() % groups));
  }
  const NamedSeries t{{2, "tested"}, std::span<const double>(tested)};
  ThreadPool pool(static_cast<unsigned>(state.range(0)));
  const ParallelFor parallel = pool.executor();
  AnalysisOptions options;
  options.keepSeries = false;
  options.parallel = &parallel;
  for (auto _ : state) {
    std::size_t analysed = 0;
    AnalyseGroups({{1, "standard"}, std::span<const double>(standard)}, std::span(&t, 1),
                  {{3, "site"}, groupOf, names}, options, {}, [&](GroupAnalyses& g) { analysed += !g.failed; });
    benchmark::DoNotOptimize(analysed);
  }
  state.counters["threads"] = static_cast<double>(pool.threads());
}

// 0: the cores this process may use; 1: one thread, for the ratio.
BENCHMARK(BM_Groups)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace errscope
