#pragma once
// The result screen that closes every pass, the continue prompt and the
// question whether to use the data file again.
#include "analysis_state.h"
#include "console/console.h"

namespace errscope {

// The verdict on a bias: significantly different from zero when its
// magnitude reaches the confidence half-width, except a bias of exactly zero.
bool BiasIsSignificant(float bias, float halfWidth);

// True when the user answers "Y" or "y" to the reuse question.
bool ReportResults(AnalysisState& state, Console& console);

}  // namespace errscope
