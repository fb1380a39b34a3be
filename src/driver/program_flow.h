#pragma once
// The program's one loop of passes over the data file.
#include "console/console.h"

namespace errscope {

// Runs passes until the user declines to reuse the data file; returns the
// exit status: 0, or 1 when the data file holds too few rows to analyse.
int RunProgram(Console& console);

}  // namespace errscope
