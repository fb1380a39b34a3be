#include "dialogue/build_error_series.h"


#include "core/contract.h"
#include "core/arith.h"
#include "datafile/data_file_reader.h"
#include "dialogue/file_dialogue.h"
#include "stats/error_series.h"
#include "stats/shell_sort.h"

namespace errscope {

namespace {

constexpr int TimingColumn = 22;

// One observation: a row of values into RowBuffer, then its two values and errors.
void readObservation(AnalysisState& state, DataFileReader& reader, int i) {
  reader.readRow(state.RowBuffer.oneTo(FieldsPerRow(state.FieldCount)));
  const float tested = state.RowBuffer.at(state.TestedField);
  const float standard = state.RowBuffer.at(state.StandardField);
  state.StandardValues(i) = standard;
  state.TestedValues(i) = tested;
  state.AbsoluteErrors(i) = AbsoluteError(state.StandardValues(i), state.TestedValues(i));
  state.RelativeErrors(i) = PercentError(state.AbsoluteErrors(i), state.StandardValues(i));
}

}  // namespace

void BuildErrorSeries(AnalysisState& state, Console& console) {
  console.printLine();
  console.printLine("*** PLEASE WAIT ***");

  DataFileReader reader(state.DataFileTyped);
  state.RowBuffer.create(state.FieldCount);
  for (int i = 1; static_cast<float>(i) <= state.RowCount; ++i) readObservation(state, reader, i);
  reader.close();

  console.locate(console.row() - 1, 1);
  console.printLine("Calling Sorting Subprogram...");
  SortErrorSeries(state, console, "DA");
  SortErrorSeries(state, console, "DR");
}

void SortErrorSeries(AnalysisState& state, Console& console, std::string_view code) {
  ERRSCOPE_EXPECTS(code == "DA" || code == "DR");
  SingleArray& series = code == "DR" ? state.RelativeErrors : state.AbsoluteErrors;

  const float t0 = console.clock();
  ShellSort(series.oneTo(state.RowCount));
  const float t1 = console.clock();

  console.print("The ");
  console.print(code == "DR" ? "second" : "first");
  console.print(" sort took");
  console.locateCol(TimingColumn);
  console.printTemplate("#####.####", store(Ext{t1} - t0));
  console.print(" seconds to run.", End::Line);
}

}  // namespace errscope
