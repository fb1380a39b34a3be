#pragma once
// The error stage: the file read again for the chosen fields, the two error
// series built and each sorted, with the time of each sort.
#include "analysis/result.h"
#include "console/console.h"
#include "dialogue/analysis_state.h"

namespace errscope {

// Reads the data file again, fills StandardValues,
// TestedValues, AbsoluteErrors and RelativeErrors (elements 1..RowCount; the
// arrays must exist) and sorts the two error series, with the screen messages.
void BuildErrorSeries(AnalysisState& state, Console& console);

// Sorts AbsoluteErrors or RelativeErrors and prints the time it took.
void SortErrorSeries(AnalysisState& state, Console& console, ErrorSeries which);

}  // namespace errscope
