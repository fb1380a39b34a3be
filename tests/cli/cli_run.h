#pragma once
// The command line run in-process, with its standard output and error kept.
#include <sstream>
#include <string>
#include <vector>

#include "cli/run_command_line.h"

namespace errscope::testing {

struct CliRun {
  int status = -1;
  std::string out, err;
};

// Runs `errscope ARGS…` (no progress bar).
inline CliRun runCli(const std::vector<std::string>& args) {
  std::vector<const char*> argv = {"errscope"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  std::ostringstream out, err;
  CliRun run;
  run.status = RunCommandLine(static_cast<int>(argv.size()), argv.data(), out, err, false);
  run.out = out.str();
  run.err = err.str();
  return run;
}

// The rows of the result screen in a screen-format output: up to the empty
// row before "Precision:".
inline std::string screenRows(const std::string& out) {
  const std::size_t end = out.find("\nPrecision: ");
  return end == std::string::npos ? out : out.substr(0, end);
}

}  // namespace errscope::testing
