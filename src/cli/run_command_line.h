#pragma once
// The command-line analysis: options in, results and the figure out, no
// questions asked.  It never creates a console or a terminal.
#include <ostream>

namespace errscope {

// Returns the exit status: 0 success, 1 the analysis failed, 2 a usage error.
// `out` is standard output and `err` standard error; the progress bar is drawn
// on `err` when errIsTerminal is set (and -q is not given).
int RunCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err, bool errIsTerminal);

}  // namespace errscope
