#include "dialogue/normality_stage.h"

#include <algorithm>
#include <string>

#include "analysis/menus.h"
#include "analysis/steps.h"
#include "console/progress_lines.h"
#include "core/arith.h"

namespace errscope {

namespace {

void CopySeries(const SingleArray& from, SingleArray& to, int n) {
  for (int i = 1; i <= n; ++i) to(i) = from(i);
}

void DrawProgress(Console& console, int row, int i, float syy) {
  console.locate(row, 1);
  console.print("Calculating correlation coefficent (");
  console.printNumber(static_cast<float>(i));
  console.print("): ");
  console.printNumber(syy);
  console.endLineInPlace();
  console.progress();
}

void ShowLevelMenu(Console& console) {
  for (std::string_view line : NormalityLevelMenu.lines) console.printLine(line);
  console.printLine();
}

// Reads NormalityLevelChoice until it rounds (halves to even) to a level's
// reference number, and returns that number.  Other numbers name no level.
int AskLevelReference(AnalysisState& state, Console& console) {
  const int first = FirstReference(NormalityLevelMenu), last = LastReference(NormalityLevelMenu);
  for (;;) {
    state.NormalityLevelChoice =
        console.inputNumber("Enter the reference no. for the probability level you select: ", false);
    const Ext reference = RoundHalfEven(state.NormalityLevelChoice);
    if (reference >= first && reference <= last) return static_cast<int>(reference);
    console.endLine();
    console.printLine("Please enter a reference no. from " + std::to_string(first) + " to " + std::to_string(last) +
                      ".");
  }
}

}  // namespace

void ComputeNormalScores(AnalysisState& state) { FillNormalScores<float>(state.NormalScores.oneTo(state.RowCount)); }

void ComputeNormalityCorrelation(AnalysisState& state, Console& console, SeriesResult& series) {
  const int n = ToWhole16(state.RowCount);
  const int row = ToWhole16(state.ProgressRow);
  // A line is at most 59 characters (a count of 6, a sum of 14) on its own
  // row, which is blanked below: drawing only the last one leaves the same cells.
  struct Step {
    int i;
    float syy;
  };
  ProgressLines<Step> lines(
      console, [&](const Step& step) { DrawProgress(console, row, step.i, step.syy); }, static_cast<std::size_t>(n));
  lines.run([&] {
    CorrelateErrors<float>(series, state.WorkErrors.oneTo(n), state.NormalScores.oneTo(n),
                           [&](int i, float syy) { lines({i, syy}); });
  });
  console.locate(row, 1);
  console.print(std::string(79, ' '));
  console.endLineInPlace();
}

void SelectCriticalR(AnalysisState& state, Console& console) {
  console.printLine("Reading...");
  console.printLine();
  console.clear();
  ShowLevelMenu(console);
  const int reference = AskLevelReference(state, console);
  state.NearestTableRow = SetCriticalValue<float>(state.Result, reference, state.NormalityTable);
}

void ClassifyNormality(AnalysisState& state) {
  ClassifyErrors(state.Result);
  state.AbsoluteNonNormal = NonNormalFlag(state.Result.absolute.normality);
  state.RelativeNonNormal = NonNormalFlag(state.Result.percent.normality);
}

void RunNormalityTest(AnalysisState& state, Console& console) {
  // One empty row below the sort messages; never below the last text row.
  state.ProgressRow = static_cast<float>(std::min(console.row() + 1, Screen::TextRows));
  const int n = ToWhole16(state.RowCount);
  ComputeNormalScores(state);

  CopySeries(state.AbsoluteErrors, state.WorkErrors, n);
  ComputeNormalityCorrelation(state, console, state.Result.absolute);

  CopySeries(state.RelativeErrors, state.WorkErrors, n);
  ComputeNormalityCorrelation(state, console, state.Result.percent);

  SelectCriticalR(state, console);
  ClassifyNormality(state);
}

}  // namespace errscope
