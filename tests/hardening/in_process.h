#pragma once
// In-process runs for the hardening tests: the whole program over a stream
// terminal that can act on the screen before each answer is read (to change
// the data file between passes), and the data file dialogue alone, to look at
// the values it loaded.
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "driver/analysis_state.h"
#include "driver/console/console.h"
#include "driver/console/fatal_error.h"
#include "driver/console/stream_terminal.h"
#include "datafile/load_data_file.h"
#include "driver/session.h"
#include "support/scenario.h"

namespace errscope::testing {

class InDirectory {
 public:
  explicit InDirectory(const std::filesystem::path& directory) : saved_(std::filesystem::current_path()) {
    std::filesystem::current_path(directory);
  }
  ~InDirectory() { std::filesystem::current_path(saved_); }
  InDirectory(const InDirectory&) = delete;
  InDirectory& operator=(const InDirectory&) = delete;

 private:
  std::filesystem::path saved_;
};

// A stream terminal that shows the screen to `beforeAnswer` before it reads
// each typed line.
class ActingTerminal : public StreamTerminal {
 public:
  using StreamTerminal::StreamTerminal;
  std::optional<std::string> readLine(Screen& screen) override {
    if (beforeAnswer) beforeAnswer(screen);
    return StreamTerminal::readLine(screen);
  }
  std::function<void(const Screen&)> beforeAnswer;
};

inline ScenarioRun runActing(const std::filesystem::path& directory, std::string_view answers,
                           std::function<void(const Screen&)> beforeAnswer) {
  InDirectory here(directory);
  std::istringstream in{std::string(answers)};
  std::ostringstream out;
  ActingTerminal terminal(in, out);
  terminal.beforeAnswer = std::move(beforeAnswer);
  ScenarioRun run;
  terminal.onWait = [&run](const Screen& screen) { run.waits.push_back(screen.text()); };
  Console console(terminal, [] { return 0.0f; });
  run.exitStatus = RunSession(console);
  terminal.finish(console.screen());
  run.finalScreen = console.screen().text();
  run.frames = out.str();
  return run;
}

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
    LoadDataFile(outcome.state, console);
  } catch (const FatalError& error) {
    outcome.message = error.message();
  }
  return outcome;
}

}  // namespace errscope::testing
