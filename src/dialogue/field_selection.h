#pragma once
// The choice of the standard and the tested field.
#include "console/console.h"
#include "dialogue/analysis_state.h"

namespace errscope {

// Sets StandardField and TestedField (typed numbers rounded half to even);
// returns only when both name fields of the file and differ.
void SelectFields(AnalysisState& state, Console& console);

// A new Result for the pass on the chosen fields: the file, the two fields
// and RowCount observations.
void BeginResult(AnalysisState& state);

}  // namespace errscope
