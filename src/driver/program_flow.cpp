#include "program_flow.h"

#include <string>
#include <tuple>

#include "console/arith.h"
#include "console/text_to_number.h"
#include "datafile/load_data_file.h"
#include "results_report.h"
#include "stats/distribution_free.h"
#include "stats/error_series.h"
#include "stats/normal_measures.h"
#include "stats/normality_test.h"
#include "text_util.h"

namespace errscope {

namespace {

constexpr std::string_view StandardPrompt = "  used as standard        : ";
constexpr std::string_view TestedPrompt = "  being tested            : ";
static_assert(StandardPrompt.size() == 28 && TestedPrompt.size() == 28);
constexpr std::string_view LevelPrompt = "ENTER THE TWO-SIDED PROBABILITY LEVEL (DEFAULT=.05) --> ";
static_assert(LevelPrompt.size() == 56);

void recreateSeries(AnalysisState& state) {
  for (SingleArray* series : {&state.AbsoluteErrors, &state.RelativeErrors, &state.WorkErrors,
                              &state.NormalScores, &state.StandardValues, &state.TestedValues})
    series->create(state.RowCount);
}

// Blanks `count` rows above the cursor, from the bottom up, with lines of 79
// blanks, and leaves the cursor at column 1 of the highest of them.
void blankRowsAbove(Console& console, int count) {
  for (int k = 0; k < count; ++k) {
    console.locate(console.row() - 1, 1);
    console.printLine(blanks(79));
    console.locate(console.row() - 1, 1);
  }
}

void refuseSelection(Console& console, std::string_view reason, int rowsToBlank) {
  console.printLine();
  console.printLine(reason);
  console.printLine("Press a key to select again.");
  console.keyWait();
  blankRowsAbove(console, rowsToBlank);
}

// Reads one field number; false when no field has that number.
bool askField(AnalysisState& state, Console& console, std::string_view prompt, float& field) {
  field = store(roundHalfEven(console.inputNumber(prompt, false)));
  if (field < 1 || field > state.FieldCount) return false;
  console.locate(console.row() - 1, 29);
  console.colour(15);
  console.print(upperCase(state.FieldNames.at(field)), End::Line);
  console.colour(7);
  return true;
}

}  // namespace

void SelectFields(AnalysisState& state, Console& console) {
  constexpr std::string_view NoSuchField = "There is no variable with that number.";
  for (;;) {
    console.printLine("Enter variable no. for the variable");
    if (!askField(state, console, StandardPrompt, state.StandardField)) {
      refuseSelection(console, NoSuchField, 5);
      continue;
    }
    if (!askField(state, console, TestedPrompt, state.TestedField)) {
      refuseSelection(console, NoSuchField, 6);
      continue;
    }
    if (state.TestedField != state.StandardField) return;
    refuseSelection(console, "That's not going to get you very far.", 6);
  }
}

void AskTwoSidedLevel(AnalysisState& state, Console& console) {
  state.DegreesOfFreedom = store(Ext{state.RowCount} - 1);
  state.TailProbability = 0.025f;
  console.printLine();
  for (;;) {
    state.Answer = console.inputText(LevelPrompt, true);
    const Conversion level = convertNumber(state.Answer, Precision::Double);
    if (level.overflow) fail(msg::Overflow);
    if (level.value < 1) {
      if (level.value > 0) state.TailProbability = store(Ext{level.value} / 2);
      return;
    }
    // A two-sided level of 1 or more leaves no probability for the interval.
    console.printLine("The level must be below 1.");
  }
}

SeriesResults ComputeSeriesAccuracy(AnalysisState& state, Console& console, const SingleArray& series,
                                    std::string_view nonNormalFlag, std::string_view label) {
  for (int i = 1; i <= state.RowCount; ++i) state.WorkErrors(i) = series(i);
  console.locate(3, 1);
  console.printLine("Computing results for the " + std::string(label) + " errors");
  if (nonNormalFlag == "Y")
    ComputeDistributionFreeMeasures(state, console);
  else
    ComputeNormalMeasures(state);
  console.progress();
  return {state.SeriesBias, state.SeriesConfidenceHalfWidth, state.SeriesStdDev, state.SeriesPredictionHalfWidth};
}

namespace {

void computeBothSeries(AnalysisState& state, Console& console) {
  const SeriesResults absolute =
      ComputeSeriesAccuracy(state, console, state.AbsoluteErrors, state.AbsoluteNonNormal, "ABSOLUTE");
  std::tie(state.AbsoluteBias, state.AbsoluteConfidenceHalfWidth, state.AbsoluteStdDev,
           state.AbsolutePredictionHalfWidth) = absolute.asTuple();
  const SeriesResults relative =
      ComputeSeriesAccuracy(state, console, state.RelativeErrors, state.RelativeNonNormal, "RELATIVE");
  std::tie(state.RelativeBias, state.RelativeConfidenceHalfWidth, state.RelativeStdDev,
           state.RelativePredictionHalfWidth) = relative.asTuple();
}

// One pass over the data file; true when the user asks for another.
bool runPass(AnalysisState& state, Console& console) {
  console.clear();
  ShowBanner(console);
  LoadDataFile(state, console);
  recreateSeries(state);
  console.locate(console.row() - 1, 1);
  SelectFields(state, console);
  BuildErrorSeries(state, console);
  RunNormalityTest(state, console);
  AskTwoSidedLevel(state, console);
  console.clear();
  computeBothSeries(state, console);
  return ReportResults(state, console);
}

}  // namespace

int RunProgram(Console& console) {
  AnalysisState state;
  while (runPass(state, console)) {
  }
  return 0;
}

}  // namespace errscope
