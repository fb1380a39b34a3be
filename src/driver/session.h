#pragma once
// A whole run of the program on one console: the passes, and the fatal-error
// display when the file layer or the arithmetic fails.
#include "console/console.h"
#include "console/fatal_error.h"

namespace errscope {

// Returns the exit status: 0 when the user declined to reuse the data file,
// 1 after a fatal error or an orderly refusal of the data.
int RunSession(Console& console);

void ShowFatalError(Console& console, std::string_view message, std::string_view location);

}  // namespace errscope
