#pragma once
// The data file dialogue: file name, field count, row count with its blank
// line reports, field names; then the field table and the load of DataMatrix.
#include "driver/analysis_state.h"
#include "driver/console/console.h"

namespace errscope {

// Fewest observations an analysis can work with (a trimmed mean needs three).
inline constexpr int MinimumRows = 3;

void LoadDataFile(AnalysisState& state, Console& console);
void CountDataRows(AnalysisState& state, Console& console);

}  // namespace errscope
