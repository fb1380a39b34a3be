/*
 * Computes the accuracy measures of one error series at a time, by normal theory or by a
 * distribution-free method. The chosen errors are first copied into the shared WorkErrors, which
 * both methods read, and the measures go into that series' part of Result.
 */
#include "dialogue/series_accuracy.h"

#include <string>

#include "analysis/steps.h"
#include "console/progress_lines.h"
#include "core/arith.h"
#include "dialogue/completed_line.h"

namespace errscope {

void ComputeNormalMeasures(AnalysisState& state, SeriesResult& series) {
  MeasureByNormalTheory<float>(series, state.WorkErrors.oneTo(state.RowCount), state.Result);
}

void ComputeDistributionFreeMeasures(AnalysisState& state, Console& console, SeriesResult& series) {
  console.printLine("Routine to compute accuracy when error not normal.");
  // The count is a float, so the percentage below keeps its fraction until it is stored: pass 10
  // of 40 gives 100 * 10 / 40 = 25.
  const float n = state.RowCount;
  // Every line covers the same cells (row 6, columns 1 to 26) and leaves the
  // cursor on row 7: drawing only the last one leaves the same screen.
  ProgressLines<int> lines(
      console, [&](const int& j) { ShowCompleted(console, Store(Divide(Ext{100} * j, n))); },
      static_cast<std::size_t>(n));
  lines.run([&] {
    MeasureDistributionFree<float>(series, state.WorkErrors.oneTo(n), state.Result, [&](int j) { lines(j); });
  });
}

void ComputeSeriesAccuracy(AnalysisState& state, Console& console, ErrorSeries which) {
  const bool absolute = which == ErrorSeries::Absolute;
  const SingleArray& errors = absolute ? state.AbsoluteErrors : state.RelativeErrors;
  for (int i = 1; i <= state.RowCount; ++i) state.WorkErrors(i) = errors(i);
  console.locate(3, 1);
  console.printLine(std::string("Computing results for the ") + (absolute ? "ABSOLUTE" : "RELATIVE") + " errors");
  SeriesResult& series = state.Result.series(which);
  // The method is only read here, so it must have been decided before this call.
  if (series.method == AccuracyMethod::DistributionFree)
    ComputeDistributionFreeMeasures(state, console, series);
  else
    ComputeNormalMeasures(state, series);
  console.progress();
}

}  // namespace errscope
