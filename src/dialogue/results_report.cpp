#include "dialogue/results_report.h"

#include "dialogue/tolerance_menus.h"
#include "report/result_screen.h"
#include "stats/accuracy_measures.h"

namespace errscope {

namespace {

// A choice outside its range leaves its text as the last report set it.
void setToleranceTexts(AnalysisState& state) {
  if (state.ToleranceConfidenceChoice >= 1 && state.ToleranceConfidenceChoice <= 4)
    state.ToleranceConfidenceText = ToleranceConfidenceTexts[state.ToleranceConfidenceChoice - 1];
  if (state.ToleranceProportionChoice >= 1 && state.ToleranceProportionChoice <= 5)
    state.ToleranceProportionText = ToleranceProportionTexts[state.ToleranceProportionChoice - 1];
}

ResultScreenData screenData(const AnalysisState& state) {
  ResultScreenData data;
  data.fileName = state.DataFileName;
  data.standardName = state.FieldNames.at(state.StandardField);
  data.testedName = state.FieldNames.at(state.TestedField);
  data.rowCount = state.RowCount;
  data.degreesOfFreedom = state.DegreesOfFreedom;
  data.criticalR = state.CriticalR;
  data.tailProbability = state.TailProbability;
  data.toleranceFactor = state.ToleranceFactor;
  data.confidenceText = state.ToleranceConfidenceText;
  data.proportionText = state.ToleranceProportionText;
  data.absolute = {state.AbsoluteR, state.AbsoluteNoSpread, state.AbsoluteNormality, state.AbsoluteResults,
                   ToleranceHalfWidth(state.AbsoluteResults.stdDev, state.ToleranceFactor),
                   state.AbsoluteMeanSquareError};
  data.percent = {state.RelativeR, state.RelativeNoSpread, state.RelativeNormality, state.RelativeResults,
                  ToleranceHalfWidth(state.RelativeResults.stdDev, state.ToleranceFactor),
                  state.RelativeMeanSquareError};
  return data;
}

}  // namespace

bool ReportResults(AnalysisState& state, Console& console) {
  console.clear();
  SelectToleranceFactor(state, console, state.RowCount);
  state.AbsoluteNormality = NormalityVerdictText(state.AbsoluteR, state.CriticalR, state.AbsoluteNoSpread);
  state.RelativeNormality = NormalityVerdictText(state.RelativeR, state.CriticalR, state.RelativeNoSpread);
  state.AbsoluteMeanSquareError = MeanSquareError(state.AbsoluteResults.bias, state.AbsoluteResults.stdDev);
  state.RelativeMeanSquareError = MeanSquareError(state.RelativeResults.bias, state.RelativeResults.stdDev);
  setToleranceTexts(state);

  console.clear();
  DrawResultScreen(console.screen(), screenData(state));
  console.printLine();
  console.printLine();
  state.Answer = console.inputText("WHEN READY TO CONTINUE PRESS [RETURN] --> ", true);

  console.clear();
  console.print("File: ");
  console.print(state.DataFileName, End::Line);
  state.Answer = console.inputText("DO YOU WANT TO USE THIS DATAFILE AGAIN? [Y/N] --> ", false);
  return state.Answer == "Y" || state.Answer == "y";
}

}  // namespace errscope
