/*
 * Runs the whole analysis as a loop of passes, each going from loading the data to the final
 * report. One state object outlives the passes, and the steps hand their results on through it, so
 * their order matters.
 */
#include "driver/program_flow.h"

#include "dialogue/analysis_state.h"
#include "dialogue/banner.h"
#include "dialogue/build_error_series.h"
#include "dialogue/field_selection.h"
#include "dialogue/file_dialogue.h"
#include "dialogue/level_prompt.h"
#include "dialogue/normality_stage.h"
#include "dialogue/results_report.h"
#include "dialogue/series_accuracy.h"

namespace errscope {

namespace {

enum class PassEnd { Again, Done, Refused };

// The sizes come from RowCount, so this must follow the loading of the data in every pass.
void RecreateSeries(AnalysisState& state) {
  for (SingleArray* series : {&state.AbsoluteErrors, &state.RelativeErrors, &state.WorkErrors,
                              &state.NormalScores, &state.StandardValues, &state.TestedValues})
    series->create(state.RowCount);
}

PassEnd RunPass(AnalysisState& state, Console& console) {
  console.clear();
  ShowBanner(console);
  if (!LoadDataFile(state, console)) return PassEnd::Refused;
  RecreateSeries(state);
  console.locate(console.row() - 1, 1);
  SelectFields(state, console);
  BeginResult(state);
  BuildErrorSeries(state, console);
  RunNormalityTest(state, console);
  AskTwoSidedLevel(state, console);
  console.clear();
  // The two series are measured one after the other because both use WorkErrors.
  ComputeSeriesAccuracy(state, console, ErrorSeries::Absolute);
  ComputeSeriesAccuracy(state, console, ErrorSeries::Percent);
  return ReportResults(state, console) ? PassEnd::Again : PassEnd::Done;
}

}  // namespace

int RunProgram(Console& console) {
  AnalysisState state;
  for (;;) {
    switch (RunPass(state, console)) {
      // This continues the enclosing loop, not the switch, and so starts the next pass.
      case PassEnd::Again: continue;
      case PassEnd::Done: return 0;
      case PassEnd::Refused: return 1;
    }
  }
}

}  // namespace errscope
