/*
 * Judges whether two error series are normally distributed by correlating each with the normal
 * scores and comparing the coefficient with a critical value. Both series pass in turn through the
 * shared WorkErrors, and each correlation leaves its coefficient in CorrelationR, so that result
 * has to be saved before the next series is handled. The critical value comes last, from a table
 * and a level the user enters, and it serves both verdicts.
 */
#include "dialogue/normality_test.h"

#include <algorithm>
#include <string>

#include "core/arith.h"
#include "stats/normality_correlation.h"
#include "tables/normality_table.h"

namespace errscope {

namespace {

// Elements are numbered from 1, so the copy covers 1..n and the source series stays as it was.
void copySeries(const SingleArray& from, SingleArray& to, int n) {
  for (int i = 1; i <= n; ++i) to(i) = from(i);
}

// Going back to column 1 of the same row lets each call write over the previous count and sum.
void drawProgress(Console& console, int row, int i, float syy) {
  console.locate(row, 1);
  console.print("Calculating correlation coefficent (");
  console.printNumber(static_cast<float>(i));
  console.print("): ");
  console.printNumber(syy);
  console.endLineInPlace();
  console.progress();
}

void showLevelMenu(Console& console) {
  console.printLine("Probability levels available for normality check (.05 often used):");
  console.printLine("Reference no: 2    3   4    5   6   7   8   9  10  11  12   13  14   15");
  console.printLine("Prob:         0 .005 .01 .025 .05 .10 .25 .50 .75 .90 .95 .975 .99 .995");
  console.printLine();
}

// Reads NormalityLevelChoice until it rounds (halves to even) to a level
// column 2..15, and returns that column.  Other numbers name no level.
int askLevelColumn(AnalysisState& state, Console& console) {
  for (;;) {
    state.NormalityLevelChoice =
        console.inputNumber("Enter the reference no. for the probability level you select: ", false);
    // Rounding comes before the range test: 1.5 becomes 2 and is accepted, while 15.5 becomes 16
    // and is refused.
    const Ext column = roundHalfEven(state.NormalityLevelChoice);
    if (column >= FirstLevelColumn && column <= LastLevelColumn) return static_cast<int>(column);
    console.endLine();
    console.printLine("Please enter a reference no. from 2 to 15.");
  }
}

std::string nonNormalFlag(float r, float criticalR, bool noSpread) {
  return ClassifySeries(r, criticalR, noSpread) == Normality::NonNormal ? "Y" : "N";
}

}  // namespace

// Works on whatever series WorkErrors holds. The coefficient goes into CorrelationR, and the
// return value tells whether the series had no spread.
bool ComputeNormalityCorrelation(AnalysisState& state, Console& console) {
  const int n = toWhole16(state.RowCount);
  const int row = toWhole16(state.ProgressRow);
  const NormalityCorrelation result =
      CorrelateWithNormalScores(state.WorkErrors.oneTo(n), state.NormalScores.oneTo(n),
                                [&](int i, float syy) { drawProgress(console, row, i, syy); });
  state.CorrelationR = result.r;
  console.locate(row, 1);
  console.print(std::string(79, ' '));
  console.endLineInPlace();
  return result.noSpread;
}

void LoadNormalityTable(AnalysisState& state, Console& console, float n) {
  console.printLine("Reading...");
  FillNormalityTable(state.NormalityTable, n);
}

// The table has to be filled before the nearest row and the critical value are looked up in it.
void SelectCriticalR(AnalysisState& state, Console& console, float n) {
  LoadNormalityTable(state, console, n);
  console.printLine();
  // Clearing removes the "Reading..." message, which is needed only while the table is being
  // filled.
  console.clear();
  showLevelMenu(console);
  const int column = askLevelColumn(state, console);
  state.NearestTableRow = NearestNormalityRow(state.NormalityTable);
  state.CriticalR = CriticalValueFor(state.NormalityTable, state.NearestTableRow, n, column);
}

// Needs both coefficients, both no-spread flags and CriticalR to be set already.
void ClassifyNormality(AnalysisState& state) {
  state.AbsoluteNonNormal = nonNormalFlag(state.AbsoluteR, state.CriticalR, state.AbsoluteNoSpread);
  state.RelativeNonNormal = nonNormalFlag(state.RelativeR, state.CriticalR, state.RelativeNoSpread);
}

void RunNormalityTest(AnalysisState& state, Console& console) {
  // One empty row below the sort messages; never below the last text row.
  state.ProgressRow = static_cast<float>(std::min(console.row() + 1, Screen::TextRows));
  const int n = toWhole16(state.RowCount);

  copySeries(state.AbsoluteErrors, state.WorkErrors, n);
  state.AbsoluteNoSpread = ComputeNormalityCorrelation(state, console);
  // Saved at once, because the second correlation overwrites CorrelationR.
  state.AbsoluteR = state.CorrelationR;

  copySeries(state.RelativeErrors, state.WorkErrors, n);
  state.RelativeNoSpread = ComputeNormalityCorrelation(state, console);
  state.RelativeR = state.CorrelationR;

  SelectCriticalR(state, console, state.RowCount);
  ClassifyNormality(state);
}

}  // namespace errscope
