#include "dialogue/results_report.h"

#include <string>

#include "core/arith.h"
#include "dialogue/tolerance_menus.h"
#include "stats/accuracy_measures.h"
#include "stats/normality_correlation.h"

namespace errscope {

namespace {

constexpr std::string_view ConfidenceTexts[] = {".75", ".90", ".95", ".99"};
constexpr std::string_view ProportionTexts[] = {"75", "90", "95", "99", "99.9"};

std::string normality(float r, float critical, bool noSpread) {
  switch (ClassifySeries(r, critical, noSpread)) {
    case Normality::Normal: return "Normal";
    case Normality::NonNormal: return "Non-normal";
    case Normality::NoSpread: break;
  }
  return "No spread";
}

void setToleranceTexts(AnalysisState& state) {
  if (state.ToleranceConfidenceChoice >= 1 && state.ToleranceConfidenceChoice <= 4)
    state.ToleranceConfidenceText = ConfidenceTexts[state.ToleranceConfidenceChoice - 1];
  if (state.ToleranceProportionChoice >= 1 && state.ToleranceProportionChoice <= 5)
    state.ToleranceProportionText = ProportionTexts[state.ToleranceProportionChoice - 1];
}

// One header row: a data-file item, the field's name at column 25, its
// coefficient at column 45 and the normality verdict at column 65.  A series
// without spread has no coefficient to show.
void printHeaderRow(Console& console, std::string_view fieldLabel, std::string_view fieldName,
                    std::string_view coefficientLabel, float r, bool noSpread, std::string_view verdict) {
  console.tab(25);
  console.print(fieldLabel);
  console.print(fieldName);
  console.tab(45);
  console.print(coefficientLabel);
  if (!noSpread) console.printNumber(r);
  console.tab(65);
  console.print(verdict, End::Line);
}

void printHeader(const AnalysisState& state, Console& console) {
  console.printLine("ERRSCOPE");
  console.printLine();
  console.print("File = ");
  console.print(state.DataFileName);
  printHeaderRow(console, "Stand. = ", state.FieldNames.at(state.StandardField), "Raw r   = ", state.AbsoluteR,
                 state.AbsoluteNoSpread, state.AbsoluteNormality);
  console.print("No. obs = ");
  console.printNumber(state.RowCount);
  printHeaderRow(console, "Pred.  = ", state.FieldNames.at(state.TestedField), "% r     = ", state.RelativeR,
                 state.RelativeNoSpread, state.RelativeNormality);
  console.tab(45);
  console.print("Table r = ");
  console.printNumber(state.CriticalR, End::Line);
  console.printLine();
}

// A row with a label and one value per column, at the tab columns 30 and 50.
void printPair(Console& console, std::string_view label, float absolute, float percent) {
  console.print(label);
  console.tab(30);
  console.printNumber(absolute);
  console.tab(50);
  console.printNumber(percent, End::Line);
}

void printMeasures(const AnalysisState& state, Console& console) {
  console.print("RESULTS FOR ERRORS IN:");
  console.tab(30);
  console.print("ABSOLUTE");
  console.tab(50);
  console.print("PERCENT", End::Line);
  const float level = store(2 * Ext{state.TailProbability});
  printPair(console, "Two-sided prob. level", level, level);
  const AccuracyMeasures& absolute = state.AbsoluteResults;
  const AccuracyMeasures& percent = state.RelativeResults;
  printPair(console, "Bias", -absolute.bias, -percent.bias);
  printPair(console, "Bias confidence inter. [+/-] ", absolute.confidenceHalfWidth, percent.confidenceHalfWidth);
  printPair(console, "Prediction interval    [+/-] ", absolute.predictionHalfWidth, percent.predictionHalfWidth);
  printPair(console, "Tolerance interval     [+/-] ", ToleranceHalfWidth(absolute.stdDev, state.ToleranceFactor),
            ToleranceHalfWidth(percent.stdDev, state.ToleranceFactor));
  printPair(console, "Standard deviation ", absolute.stdDev, percent.stdDev);
  printPair(console, "Mean square error", state.AbsoluteMeanSquareError, state.RelativeMeanSquareError);
  console.printLine();
}

void printSignificance(const AnalysisState& state, Console& console) {
  const bool absolute = BiasIsSignificant(state.AbsoluteResults.bias, state.AbsoluteResults.confidenceHalfWidth);
  const bool percent = BiasIsSignificant(state.RelativeResults.bias, state.RelativeResults.confidenceHalfWidth);
  if (!absolute) console.printLine("Absolute bias not sign. diff. than zero");
  if (!percent) console.printLine("Percent bias not sign. diff. than zero");
  if (absolute) console.printLine("Absolute bias sign. diff. than zero");
  if (percent) console.printLine("Percent bias sign. diff. than zero");
}

void printStatements(AnalysisState& state, Console& console) {
  console.print("Prob. that future errors fall within bias +/- pred. interval is ");
  console.printNumber(store(1 - 2 * Ext{state.TailProbability}), End::Line);
  setToleranceTexts(state);
  console.print("Prob. is ");
  console.print(state.ToleranceConfidenceText);
  console.print(" that ");
  console.print(state.ToleranceProportionText);
  console.print(" % of future errors will be within bias +/- tol. int.", End::Line);
  console.printLine();
  console.printLine("USE [PRINT SCREEN] KEY TO MAKE A SOLID COPY");
}

void printWarning(const AnalysisState& state, Console& console) {
  if (state.DegreesOfFreedom > 5) return;
  console.printLine("WARNING!!  THE PROCEDURE TO CALCULATE THE T-TABLE VALUE LOOSES");
  console.printLine("           ACCURACY WHEN THE DEGREES OF FREEDOM FALL BELOW 6.");
}

}  // namespace

bool ReportResults(AnalysisState& state, Console& console) {
  console.clear();
  SelectToleranceFactor(state, console, state.RowCount);
  state.AbsoluteNormality = normality(state.AbsoluteR, state.CriticalR, state.AbsoluteNoSpread);
  state.RelativeNormality = normality(state.RelativeR, state.CriticalR, state.RelativeNoSpread);
  state.AbsoluteMeanSquareError = MeanSquareError(state.AbsoluteResults.bias, state.AbsoluteResults.stdDev);
  state.RelativeMeanSquareError = MeanSquareError(state.RelativeResults.bias, state.RelativeResults.stdDev);

  console.clear();
  printHeader(state, console);
  printMeasures(state, console);
  printSignificance(state, console);
  printStatements(state, console);
  printWarning(state, console);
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
