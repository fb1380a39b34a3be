// The figure of 10^6 observations, drawn whole in memory as the figure module
// draws it (layout, bins, thinned probability plots, the document): the goal
// is at most 1 s for each kind of file.
#include <benchmark/benchmark.h>

#include "figure/figure_drawing.h"
#include "tests/figure/synthetic_figure.h"

namespace errscope {
namespace {

void BM_Figure(benchmark::State& state, ErrscopeFigureFormat format) {
  static const testing::SyntheticFigure data(1000000, 2);
  const ErrscopeFigureRequest request = data.request(1200, 900, format);
  std::size_t bytes = 0;
  for (auto _ : state) bytes = DrawDocument(request)->size;
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK_CAPTURE(BM_Figure, Svg, ErrscopeFigureSvg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Figure, Png, ErrscopeFigurePng)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Figure, Pdf, ErrscopeFigurePdf)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace errscope
