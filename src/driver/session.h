#pragma once
// A whole run of the program on one console: the passes, and the fatal-error
// display when the file layer or the arithmetic fails.
#include "console/console.h"

namespace errscope {

// Returns the exit status: 0 when the user declined to reuse the data file,
// 1 after a fatal error or an orderly refusal of the data.  Nothing escapes:
// any exception ends the run through the fatal-error display.
int RunSession(Console& console);

}  // namespace errscope
