#include "distribution_free.h"

#include <cmath>
#include <stdexcept>

#include "driver/analysis_state.h"
#include "driver/console/console.h"
#include "t_quantile.h"

namespace errscope {

namespace {

constexpr int ProgressRow = 6;
constexpr int ProgressCol = 20;  // the percentage fills columns 20..25, before the label's '%'

float TrimmedMean(std::span<const float> sorted, std::size_t trim) {
  float sum = 0, kept = 0;
  for (std::size_t i = trim; i < sorted.size() - trim; ++i) {
    sum = store(Ext{sum} + sorted[i]);
    kept = store(Ext{kept} + 1);
  }
  return store(divide(sum, kept));
}

}  // namespace

float TrimCount(Ext n) {
  const float trim = store(std::floor(n * Ext{0.1f} + 0.5L));
  return trim == 0 ? 1.0f : trim;
}

AccuracyMeasures DistributionFreeAccuracyMeasures(std::span<const float> sortedErrors, float p, float nu,
                                                  const JackknifeProgress& progress) {
  if (sortedErrors.size() < 3) throw std::invalid_argument("distribution-free measures need at least 3 errors");
  const Ext n = static_cast<Ext>(sortedErrors.size());
  const auto trim = static_cast<std::size_t>(TrimCount(n));
  const float bias = TrimmedMean(sortedErrors, trim);
  const float stdDev = Jackknife(sortedErrors, progress).stdDev;
  return WithHalfWidths(bias, stdDev, StudentTQuantile(p, nu), n);
}

void ComputeDistributionFreeMeasures(AnalysisState& state, Console& console) {
  console.printLine("Routine to compute accuracy when error not normal.");
  const float n = state.RowCount;
  const auto drawProgress = [&](int j) {
    console.locate(ProgressRow, 1);
    console.printLine("        Completed:       %");
    console.locate(ProgressRow, ProgressCol);
    console.printTemplate("###.##", store(divide(Ext{100} * j, n)), End::Line);
    console.progress();
  };
  StoreSeriesResults(state, DistributionFreeAccuracyMeasures(state.WorkErrors.oneTo(state.RowCount), state.TailProbability,
                                                              state.DegreesOfFreedom, drawProgress));
}

}  // namespace errscope
