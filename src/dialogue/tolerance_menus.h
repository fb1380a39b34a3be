#pragma once
// The tolerance interval's confidence and proportion, and its factor.
#include "console/console.h"
#include "dialogue/analysis_state.h"

namespace errscope {

// Loads the table with its progress line, asks for the confidence and the
// proportion, and sets ToleranceFactor for the sample size n, together with
// ToleranceConfidenceChoice, ToleranceProportionChoice and NearestTableRow.
void SelectToleranceFactor(AnalysisState& state, Console& console, float n);

}  // namespace errscope
