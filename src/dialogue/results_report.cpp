/*
 * Ends a pass: the tolerance factor is settled first, then the results are finished and drawn, and
 * the user decides about another pass.
 */
#include "dialogue/results_report.h"

#include "analysis/steps.h"
#include "dialogue/tolerance_menus.h"
#include "report/result_screen.h"

namespace errscope {

bool ReportResults(AnalysisState& state, Console& console) {
  console.clear();
  SelectToleranceFactor(state, console);
  FinishErrors<float>(state.Result);

  console.clear();
  DrawResultScreen(console.screen(), state.Result);
  console.printLine();
  console.printLine();
  state.Answer = console.inputText("WHEN READY TO CONTINUE PRESS [RETURN] --> ", true);

  console.clear();
  console.print("File: ");
  console.print(state.DataFileName, End::Line);
  state.Answer = console.inputText("DO YOU WANT TO USE THIS DATAFILE AGAIN? [Y/N] --> ", false);
  // Any other reply, an empty one included, counts as no.
  return state.Answer == "Y" || state.Answer == "y";
}

}  // namespace errscope
