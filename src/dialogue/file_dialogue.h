#pragma once
// The data file dialogue: file name, field count, row count with its blank
// line reports, field names; then the field table and the load of DataMatrix.
#include "console/console.h"
#include "dialogue/analysis_state.h"

namespace errscope {

// The values read per row for a field count: one for each of 1, 2, … up to
// the count, so 2.6 fields read two values.
int FieldsPerRow(float fieldCount);

// Returns false when the file holds too few rows for an analysis: the user
// has been told, and the program ends.
[[nodiscard]] bool LoadDataFile(AnalysisState& state, Console& console);
void CountDataRows(AnalysisState& state, Console& console);

}  // namespace errscope
