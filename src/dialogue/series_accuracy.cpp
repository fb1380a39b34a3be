#include "dialogue/series_accuracy.h"

#include <string>

#include "core/arith.h"
#include "dialogue/completed_line.h"
#include "stats/distribution_free.h"
#include "stats/normal_measures.h"
#include "stats/t_quantile.h"

namespace errscope {

void ComputeTValue(AnalysisState& state) {
  state.TValue = StudentTQuantile(state.TailProbability, state.DegreesOfFreedom);
}

void ComputeNormalMeasures(AnalysisState& state) {
  ComputeTValue(state);
  state.SeriesResults = NormalAccuracyMeasures(state.WorkErrors.oneTo(state.RowCount), state.TValue);
}

void ComputeDistributionFreeMeasures(AnalysisState& state, Console& console) {
  console.printLine("Routine to compute accuracy when error not normal.");
  const float n = state.RowCount;
  const auto showPass = [&](int j) { ShowCompleted(console, store(divide(Ext{100} * j, n))); };
  ComputeTValue(state);
  state.SeriesResults = DistributionFreeAccuracyMeasures(state.WorkErrors.oneTo(n), state.TValue, showPass);
}

AccuracyMeasures ComputeSeriesAccuracy(AnalysisState& state, Console& console, const SingleArray& series,
                                       std::string_view nonNormalFlag, std::string_view label) {
  for (int i = 1; i <= state.RowCount; ++i) state.WorkErrors(i) = series(i);
  console.locate(3, 1);
  console.printLine("Computing results for the " + std::string(label) + " errors");
  if (nonNormalFlag == "Y")
    ComputeDistributionFreeMeasures(state, console);
  else
    ComputeNormalMeasures(state);
  console.progress();
  return state.SeriesResults;
}

}  // namespace errscope
