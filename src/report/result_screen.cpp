#include "report/result_screen.h"

#include <string>

#include "analysis/menus.h"
#include "analysis/rules.h"
#include "core/arith.h"
#include "core/text_util.h"

namespace errscope {

namespace {

// The screen shows single values: in single precision the result's numbers
// are single values exactly; in double precision they are rounded here.
float Shown(double value) { return static_cast<float>(value); }

// One header row: a data-file item, the field's name at column 25, its
// coefficient at column 45 and the normality verdict at column 65.  A series
// without spread has no coefficient to show.
void PrintHeaderRow(Screen& screen, std::string_view fieldLabel, std::string_view fieldName,
                    std::string_view coefficientLabel, const SeriesResult& series) {
  screen.tab(25);
  screen.print(fieldLabel);
  screen.print(fieldName);
  screen.tab(45);
  screen.print(coefficientLabel);
  if (!series.defined) {
    screen.print({}, End::Line);
    return;
  }
  if (!series.noSpread) screen.printNumber(Shown(series.r));
  screen.tab(65);
  screen.print(NormalityText(series.normality), End::Line);
}

void PrintHeader(Screen& screen, const AnalysisResult& result) {
  screen.print("ERRSCOPE", End::Line);
  screen.print({}, End::Line);
  screen.print("File = ");
  screen.print(UpperCase(result.file));  // the typed name, shown in upper case
  PrintHeaderRow(screen, "Stand. = ", result.standard.name, "Raw r   = ", result.absolute);
  screen.print("No. obs = ");
  screen.printNumber(Shown(result.rowCount));
  PrintHeaderRow(screen, "Pred.  = ", result.tested.name, "% r     = ", result.percent);
  screen.tab(45);
  screen.print("Table r = ");
  screen.printNumber(Shown(result.criticalR), End::Line);
  screen.print({}, End::Line);
}

// A row with a label and one value per column, at the tab columns 30 and 50;
// a series that is not defined leaves its column empty.
void PrintPair(Screen& screen, std::string_view label, double absolute, double percent, bool percentDefined = true) {
  screen.print(label);
  screen.tab(30);
  screen.printNumber(Shown(absolute));
  if (!percentDefined) {
    screen.print({}, End::Line);
    return;
  }
  screen.tab(50);
  screen.printNumber(Shown(percent), End::Line);
}

void PrintMeasures(Screen& screen, const AnalysisResult& result) {
  const SeriesResult& a = result.absolute;
  const SeriesResult& p = result.percent;
  screen.print("RESULTS FOR ERRORS IN:");
  screen.tab(30);
  screen.print("ABSOLUTE");
  screen.tab(50);
  screen.print("PERCENT", End::Line);
  const bool defined = p.defined;
  PrintPair(screen, "Two-sided prob. level", result.twoSidedLevel, result.twoSidedLevel, defined);
  PrintPair(screen, "Bias", a.bias, p.bias, defined);
  PrintPair(screen, "Bias confidence inter. [+/-] ", a.confidenceHalfWidth, p.confidenceHalfWidth, defined);
  PrintPair(screen, "Prediction interval    [+/-] ", a.predictionHalfWidth, p.predictionHalfWidth, defined);
  PrintPair(screen, "Tolerance interval     [+/-] ", a.toleranceHalfWidth, p.toleranceHalfWidth, defined);
  PrintPair(screen, "Standard deviation ", a.stdDev, p.stdDev, defined);
  PrintPair(screen, "Mean square error", a.meanSquareError, p.meanSquareError, defined);
  screen.print({}, End::Line);
}

// The "not sign." rows come before the "sign." rows; a series that is not
// defined has no row.
void PrintSignificance(Screen& screen, const AnalysisResult& result) {
  const bool absolute = result.absolute.biasSignificant;
  const bool percent = result.percent.biasSignificant, percentShown = result.percent.defined;
  if (!absolute) screen.print("Absolute bias not sign. diff. than zero", End::Line);
  if (percentShown && !percent) screen.print("Percent bias not sign. diff. than zero", End::Line);
  if (absolute) screen.print("Absolute bias sign. diff. than zero", End::Line);
  if (percentShown && percent) screen.print("Percent bias sign. diff. than zero", End::Line);
}

void PrintStatements(Screen& screen, const AnalysisResult& result, ResultScreenUse use) {
  screen.print("Prob. that future errors fall within bias +/- pred. interval is ");
  screen.printNumber(Store(1 - 2 * Ext{Shown(result.tailProbability)}), End::Line);
  screen.print("Prob. is ");
  screen.print(ChosenEntry(ToleranceConfidenceMenu, result.confidenceReference).shown);
  screen.print(" that ");
  screen.print(ChosenEntry(ToleranceProportionMenu, result.proportionReference).shown);
  screen.print(" % of future errors will be within bias +/- tol. int.", End::Line);
  if (use == ResultScreenUse::Dialogue || result.lowDegreesOfFreedom) screen.print({}, End::Line);
  if (use == ResultScreenUse::Dialogue) screen.print("USE [PRINT SCREEN] KEY TO MAKE A SOLID COPY", End::Line);
}

void PrintWarning(Screen& screen, const AnalysisResult& result) {
  if (!result.lowDegreesOfFreedom) return;
  for (std::string_view row : LowDegreesWarningRows) screen.print(row, End::Line);
}

}  // namespace

std::vector<std::string> ResultSentences(const AnalysisResult& result) {
  Screen screen;
  PrintSignificance(screen, result);
  PrintStatements(screen, result, ResultScreenUse::CommandLine);
  std::vector<std::string> sentences;
  for (int row = 1; row < screen.row(); ++row)
    if (std::string text = screen.rowText(row); !text.empty()) sentences.push_back(std::move(text));
  return sentences;
}

void DrawResultScreen(Screen& screen, const AnalysisResult& result, ResultScreenUse use) {
  PrintHeader(screen, result);
  PrintMeasures(screen, result);
  PrintSignificance(screen, result);
  PrintStatements(screen, result, use);
  PrintWarning(screen, result);
}

}  // namespace errscope
