#pragma once
// In-process runs for the hardening tests: the data file dialogue alone, to
// look at the values it loaded.
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "dialogue/analysis_state.h"
#include "console/console.h"
#include "core/fatal_error.h"
#include "console/stream_terminal.h"
#include "dialogue/file_dialogue.h"
#include "driver/session.h"
#include "support/scenario.h"

namespace errscope::testing {

// The data file dialogue and load on their own: the state they leave, or the
// message of the fatal error that ended them.
struct LoadOutcome {
  AnalysisState state;
  std::string message;
};

inline LoadOutcome loadOnly(const std::filesystem::path& directory, std::string_view answers) {
  InDirectory here(directory);
  std::istringstream in{std::string(answers)};
  std::ostringstream out;
  StreamTerminal terminal(in, out);
  Console console(terminal, [] { return 0.0f; });
  LoadOutcome outcome;
  try {
    (void)LoadDataFile(outcome.state, console);
  } catch (const FatalError& error) {
    outcome.message = error.message();
  }
  return outcome;
}

}  // namespace errscope::testing
