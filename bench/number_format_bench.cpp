// The number format and the two templates the program uses, per call, next to
// the printf-based reference they replaced.  The values are those the program
// prints: progress percentages 100·j/n of the jackknife ("###.##"), sort times
// as differences of clock readings ("#####.####"), and for the number format a
// spread of counts, correlations, errors and extremes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/arith.h"
#include "format/number_format.h"
#include "reference/printf_number_format.h"

namespace errscope {
namespace {

constexpr int LargestSeries = 5460;

// The percentages of the progress line, as the jackknife stores them.
std::vector<float> progressValues() {
  std::vector<float> values;
  for (int j = 0; j <= LargestSeries; ++j) values.push_back(Store(Divide(Ext{100} * j, LargestSeries)));
  return values;
}

// Differences of clock readings (seconds since midnight, to hundredths).
std::vector<float> timingValues() {
  std::vector<float> values;
  std::uint32_t state = 7u;
  for (int i = 0; i < 4096; ++i) {
    state = state * 1664525u + 1013904223u;  // linear congruential generator
    const float t0 = Store(Ext(state % 8640000u) / 100);
    const float t1 = Store(Ext{t0} + Ext(state >> 24) / 100);
    values.push_back(Store(Ext{t1} - t0));
  }
  return values;
}

// Whole numbers, values of a few significant digits, values of full
// precision over many decades and both signs, zeros.
std::vector<float> numberValues() {
  std::vector<float> values;
  std::uint32_t state = 11u;
  for (int i = 0; i < 4096; ++i) {
    state = state * 1664525u + 1013904223u;
    const double u = (state >> 8) / 16777216.0;
    switch (i % 4) {
      case 0: values.push_back(static_cast<float>(state % 5461u)); break;
      case 1: values.push_back(static_cast<float>(std::round(u * 20000 - 10000) / 1000)); break;
      case 2: values.push_back(static_cast<float>((state & 1 ? -1 : 1) * std::pow(10.0, u * 16 - 8))); break;
      default: values.push_back(i % 64 == 3 ? 0.0f : static_cast<float>(u - 0.5)); break;
    }
  }
  return values;
}

template <typename Format>
void formatEach(benchmark::State& bench, const std::vector<float>& values, Format format) {
  std::size_t i = 0;
  for (auto _ : bench) {
    std::string text = format(values[i]);
    benchmark::DoNotOptimize(text);
    if (++i == values.size()) i = 0;
  }
  bench.SetItemsProcessed(bench.iterations());
}

void BM_FormatNumber(benchmark::State& bench) { formatEach(bench, numberValues(), FormatNumber); }
void BM_FormatNumberPrintf(benchmark::State& bench) {
  formatEach(bench, numberValues(), printf_reference::FormatNumber);
}
void BM_TemplateProgress(benchmark::State& bench) {
  formatEach(bench, progressValues(), [](float v) { return FormatTemplate("###.##", v); });
}
void BM_TemplateProgressPrintf(benchmark::State& bench) {
  formatEach(bench, progressValues(), [](float v) { return printf_reference::FormatTemplate("###.##", v); });
}
void BM_TemplateTiming(benchmark::State& bench) {
  formatEach(bench, timingValues(), [](float v) { return FormatTemplate("#####.####", v); });
}
void BM_TemplateTimingPrintf(benchmark::State& bench) {
  formatEach(bench, timingValues(), [](float v) { return printf_reference::FormatTemplate("#####.####", v); });
}
BENCHMARK(BM_FormatNumber);
BENCHMARK(BM_FormatNumberPrintf);
BENCHMARK(BM_TemplateProgress);
BENCHMARK(BM_TemplateProgressPrintf);
BENCHMARK(BM_TemplateTiming);
BENCHMARK(BM_TemplateTimingPrintf);

}  // namespace
}  // namespace errscope
