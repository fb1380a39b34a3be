#include "driver/program_flow.h"

#include "dialogue/analysis_state.h"
#include "dialogue/banner.h"
#include "dialogue/build_error_series.h"
#include "dialogue/field_selection.h"
#include "dialogue/file_dialogue.h"
#include "dialogue/level_prompt.h"
#include "dialogue/normality_test.h"
#include "dialogue/results_report.h"
#include "dialogue/series_accuracy.h"

namespace errscope {

namespace {

enum class PassEnd { Again, Done, Refused };

void recreateSeries(AnalysisState& state) {
  for (SingleArray* series : {&state.AbsoluteErrors, &state.RelativeErrors, &state.WorkErrors,
                              &state.NormalScores, &state.StandardValues, &state.TestedValues})
    series->create(state.RowCount);
}

void computeBothSeries(AnalysisState& state, Console& console) {
  state.AbsoluteResults =
      ComputeSeriesAccuracy(state, console, state.AbsoluteErrors, state.AbsoluteNonNormal, "ABSOLUTE");
  state.RelativeResults =
      ComputeSeriesAccuracy(state, console, state.RelativeErrors, state.RelativeNonNormal, "RELATIVE");
}

PassEnd runPass(AnalysisState& state, Console& console) {
  console.clear();
  ShowBanner(console);
  if (!LoadDataFile(state, console)) return PassEnd::Refused;
  recreateSeries(state);
  console.locate(console.row() - 1, 1);
  SelectFields(state, console);
  BuildErrorSeries(state, console);
  RunNormalityTest(state, console);
  AskTwoSidedLevel(state, console);
  console.clear();
  computeBothSeries(state, console);
  return ReportResults(state, console) ? PassEnd::Again : PassEnd::Done;
}

}  // namespace

int RunProgram(Console& console) {
  AnalysisState state;
  for (;;) {
    switch (runPass(state, console)) {
      case PassEnd::Again: continue;
      case PassEnd::Done: return 0;
      case PassEnd::Refused: return 1;
    }
  }
}

}  // namespace errscope
