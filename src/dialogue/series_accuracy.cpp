#include "dialogue/series_accuracy.h"

#include <string>

#include "analysis/steps.h"
#include "core/arith.h"
#include "dialogue/completed_line.h"

namespace errscope {

void ComputeNormalMeasures(AnalysisState& state, SeriesResult& series) {
  MeasureByNormalTheory<float>(series, state.WorkErrors.oneTo(state.RowCount), state.Result);
}

void ComputeDistributionFreeMeasures(AnalysisState& state, Console& console, SeriesResult& series) {
  console.printLine("Routine to compute accuracy when error not normal.");
  const float n = state.RowCount;
  const auto showPass = [&](int j) { ShowCompleted(console, Store(Divide(Ext{100} * j, n))); };
  MeasureDistributionFree<float>(series, state.WorkErrors.oneTo(n), state.Result, showPass);
}

void ComputeSeriesAccuracy(AnalysisState& state, Console& console, ErrorSeries which) {
  const bool absolute = which == ErrorSeries::Absolute;
  const SingleArray& errors = absolute ? state.AbsoluteErrors : state.RelativeErrors;
  for (int i = 1; i <= state.RowCount; ++i) state.WorkErrors(i) = errors(i);
  console.locate(3, 1);
  console.printLine(std::string("Computing results for the ") + (absolute ? "ABSOLUTE" : "RELATIVE") + " errors");
  SeriesResult& series = state.Result.series(which);
  if (series.method == AccuracyMethod::DistributionFree)
    ComputeDistributionFreeMeasures(state, console, series);
  else
    ComputeNormalMeasures(state, series);
  console.progress();
}

}  // namespace errscope
