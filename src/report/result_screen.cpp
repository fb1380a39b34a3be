#include "report/result_screen.h"

#include "core/arith.h"
#include "stats/normality_correlation.h"

namespace errscope {

namespace {

// One header row: a data-file item, the field's name at column 25, its
// coefficient at column 45 and the normality verdict at column 65.  A series
// without spread has no coefficient to show.
void printHeaderRow(Screen& screen, std::string_view fieldLabel, std::string_view fieldName,
                    std::string_view coefficientLabel, const ReportedSeries& series) {
  screen.tab(25);
  screen.print(fieldLabel);
  screen.print(fieldName);
  screen.tab(45);
  screen.print(coefficientLabel);
  if (!series.noSpread) screen.printNumber(series.r);
  screen.tab(65);
  screen.print(series.verdict, End::Line);
}

void printHeader(Screen& screen, const ResultScreenData& data) {
  screen.print("ERRSCOPE", End::Line);
  screen.print({}, End::Line);
  screen.print("File = ");
  screen.print(data.fileName);
  printHeaderRow(screen, "Stand. = ", data.standardName, "Raw r   = ", data.absolute);
  screen.print("No. obs = ");
  screen.printNumber(data.rowCount);
  printHeaderRow(screen, "Pred.  = ", data.testedName, "% r     = ", data.percent);
  screen.tab(45);
  screen.print("Table r = ");
  screen.printNumber(data.criticalR, End::Line);
  screen.print({}, End::Line);
}

// A row with a label and one value per column, at the tab columns 30 and 50.
void printPair(Screen& screen, std::string_view label, float absolute, float percent) {
  screen.print(label);
  screen.tab(30);
  screen.printNumber(absolute);
  screen.tab(50);
  screen.printNumber(percent, End::Line);
}

void printMeasures(Screen& screen, const ResultScreenData& data) {
  screen.print("RESULTS FOR ERRORS IN:");
  screen.tab(30);
  screen.print("ABSOLUTE");
  screen.tab(50);
  screen.print("PERCENT", End::Line);
  const float level = store(2 * Ext{data.tailProbability});
  printPair(screen, "Two-sided prob. level", level, level);
  const AccuracyMeasures& absolute = data.absolute.measures;
  const AccuracyMeasures& percent = data.percent.measures;
  printPair(screen, "Bias", -absolute.bias, -percent.bias);
  printPair(screen, "Bias confidence inter. [+/-] ", absolute.confidenceHalfWidth, percent.confidenceHalfWidth);
  printPair(screen, "Prediction interval    [+/-] ", absolute.predictionHalfWidth, percent.predictionHalfWidth);
  printPair(screen, "Tolerance interval     [+/-] ", data.absolute.toleranceHalfWidth,
            data.percent.toleranceHalfWidth);
  printPair(screen, "Standard deviation ", absolute.stdDev, percent.stdDev);
  printPair(screen, "Mean square error", data.absolute.meanSquareError, data.percent.meanSquareError);
  screen.print({}, End::Line);
}

// The "not sign." rows come before the "sign." rows.
void printSignificance(Screen& screen, const ResultScreenData& data) {
  const AccuracyMeasures& a = data.absolute.measures;
  const AccuracyMeasures& p = data.percent.measures;
  const bool absolute = BiasIsSignificant(a.bias, a.confidenceHalfWidth);
  const bool percent = BiasIsSignificant(p.bias, p.confidenceHalfWidth);
  if (!absolute) screen.print("Absolute bias not sign. diff. than zero", End::Line);
  if (!percent) screen.print("Percent bias not sign. diff. than zero", End::Line);
  if (absolute) screen.print("Absolute bias sign. diff. than zero", End::Line);
  if (percent) screen.print("Percent bias sign. diff. than zero", End::Line);
}

void printStatements(Screen& screen, const ResultScreenData& data) {
  screen.print("Prob. that future errors fall within bias +/- pred. interval is ");
  screen.printNumber(store(1 - 2 * Ext{data.tailProbability}), End::Line);
  screen.print("Prob. is ");
  screen.print(data.confidenceText);
  screen.print(" that ");
  screen.print(data.proportionText);
  screen.print(" % of future errors will be within bias +/- tol. int.", End::Line);
  screen.print({}, End::Line);
  screen.print("USE [PRINT SCREEN] KEY TO MAKE A SOLID COPY", End::Line);
}

void printWarning(Screen& screen, const ResultScreenData& data) {
  if (data.degreesOfFreedom > 5) return;
  screen.print("WARNING!!  THE PROCEDURE TO CALCULATE THE T-TABLE VALUE LOOSES", End::Line);
  screen.print("           ACCURACY WHEN THE DEGREES OF FREEDOM FALL BELOW 6.", End::Line);
}

}  // namespace

std::string NormalityVerdictText(float r, float criticalR, bool noSpread) {
  return NormalityVerdictText(ClassifySeries(r, criticalR, noSpread));
}

std::string NormalityVerdictText(Normality verdict) {
  switch (verdict) {
    case Normality::Normal: return "Normal";
    case Normality::NonNormal: return "Non-normal";
    case Normality::NoSpread: break;
  }
  return "No spread";
}

void DrawResultScreen(Screen& screen, const ResultScreenData& data) {
  printHeader(screen, data);
  printMeasures(screen, data);
  printSignificance(screen, data);
  printStatements(screen, data);
  printWarning(screen, data);
}

}  // namespace errscope
