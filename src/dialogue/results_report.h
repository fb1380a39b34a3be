#pragma once
// The result screen that closes every pass, the continue prompt and the
// question whether to use the data file again.
#include "console/console.h"
#include "dialogue/analysis_state.h"

namespace errscope {

// True when the user answers "Y" or "y" to the reuse question.
bool ReportResults(AnalysisState& state, Console& console);

}  // namespace errscope
