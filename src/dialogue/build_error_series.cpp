#include "dialogue/build_error_series.h"

#include "analysis/steps.h"
#include "core/arith.h"
#include "datafile/data_file_reader.h"
#include "dialogue/file_dialogue.h"

namespace errscope {

namespace {

constexpr int TimingColumn = 22;

// One observation: a row of values into RowBuffer, then its two values and errors.
void ReadObservation(AnalysisState& state, DataFileReader& reader, int i) {
  reader.readRow(state.RowBuffer.oneTo(FieldsPerRow(state.FieldCount)));
  const float tested = state.RowBuffer.at(state.TestedField);
  const float standard = state.RowBuffer.at(state.StandardField);
  state.StandardValues(i) = standard;
  state.TestedValues(i) = tested;
  const ObservationErrors<float> errors = ComputeObservationErrors<float>(standard, tested);
  state.AbsoluteErrors(i) = errors.absolute;
  state.RelativeErrors(i) = errors.percent;
}

}  // namespace

void BuildErrorSeries(AnalysisState& state, Console& console) {
  console.printLine();
  console.printLine("*** PLEASE WAIT ***");

  DataFileReader reader(state.DataFileTyped);
  state.RowBuffer.create(state.FieldCount);
  for (int i = 1; static_cast<float>(i) <= state.RowCount; ++i) ReadObservation(state, reader, i);
  reader.close();

  console.locate(console.row() - 1, 1);
  console.printLine("Calling Sorting Subprogram...");
  SortErrorSeries(state, console, ErrorSeries::Absolute);
  SortErrorSeries(state, console, ErrorSeries::Percent);
}

void SortErrorSeries(AnalysisState& state, Console& console, ErrorSeries which) {
  const bool absolute = which == ErrorSeries::Absolute;
  SingleArray& series = absolute ? state.AbsoluteErrors : state.RelativeErrors;

  const float t0 = console.clock();
  SortErrors<float>(series.oneTo(state.RowCount));
  const float t1 = console.clock();

  console.print("The ");
  console.print(absolute ? "first" : "second");
  console.print(" sort took");
  console.locateCol(TimingColumn);
  console.printTemplate("#####.####", Store(Ext{t1} - t0));
  console.print(" seconds to run.", End::Line);
}

}  // namespace errscope
