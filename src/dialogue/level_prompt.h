#pragma once
// The two-sided probability level of the intervals.
#include "console/console.h"
#include "dialogue/analysis_state.h"

namespace errscope {

// Sets DegreesOfFreedom from RowCount, asks for the level, and sets Answer
// and TailProbability (half the level; 0.025 when none is given).
void AskTwoSidedLevel(AnalysisState& state, Console& console);

}  // namespace errscope
