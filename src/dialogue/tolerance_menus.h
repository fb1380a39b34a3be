#pragma once
// The tolerance interval's confidence and proportion, and its factor.
#include "console/console.h"
#include "dialogue/analysis_state.h"

namespace errscope {

// Loads the table for RowCount observations with its progress line, asks for
// the confidence and the proportion (ToleranceConfidenceChoice,
// ToleranceProportionChoice; a number outside the menu is asked again) and
// sets the tolerance factor in Result, and NearestTableRow.
void SelectToleranceFactor(AnalysisState& state, Console& console);

}  // namespace errscope
