#pragma once
// The two-sided probability level of the intervals.
#include "console/console.h"
#include "dialogue/analysis_state.h"

namespace errscope {

// Asks for the level, sets Answer, and sets in Result the degrees of freedom
// (RowCount − 1), the one-tail probability (half the level; 0.025 when none
// is given) and the t value.  A level the analysis refuses is asked again.
void AskTwoSidedLevel(AnalysisState& state, Console& console);

}  // namespace errscope
