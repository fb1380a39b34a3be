/*
 * Runs the whole program in-process on typed answers and hands back the screens it showed, with
 * helpers that search them. runScenario takes the session through a ScriptedTerminal and, when no
 * callback was given, a second time through a plain stream terminal, expecting equal frames and
 * exit status. The search helpers work on the finished ScenarioRun and record a test failure when
 * nothing matches, returning an empty string so that the test goes on.
 */
#include "support/scenario.h"

#include <gtest/gtest.h>

#include <sstream>
#include <utility>

#include "console/console.h"
#include "console/stream_terminal.h"
#include "driver/session.h"
#include "support/golden.h"
#include "support/scripted_terminal.h"

namespace errscope::testing {

namespace {

// The frames of a run over the plain stream terminal, which keeps the
// progress lines of long work instead of drawing them, and its exit status.
std::pair<std::string, int> PlainStreamRun(std::string_view answers) {
  std::istringstream in{std::string(answers)};
  std::ostringstream out;
  StreamTerminal terminal(in, out);
  Console console(terminal, [] { return 0.0f; });
  const int status = RunSession(console);
  terminal.finish(console.screen());
  return {out.str(), status};
}

}  // namespace

ScenarioRun runScenario(const std::string& directory, std::string_view answers, BeforeAnswer beforeAnswer) {
  InDirectory here(directory);
  // Must be read before the callback is moved into the terminal, since a moved-from function no
  // longer tells whether one was given.
  const bool repeatable = !beforeAnswer;
  ScriptedTerminal terminal{std::string(answers)};
  terminal.progressRow = 0;
  terminal.keepProgressScreens = true;
  terminal.beforeAnswer = std::move(beforeAnswer);
  Console console(terminal, [] { return 0.0f; });
  ScenarioRun run;
  run.exitStatus = RunSession(console);
  terminal.finish(console.screen());
  run.waits = std::move(terminal.waits);
  run.progress = std::move(terminal.progressScreens);
  run.finalScreen = console.screen().text();
  // Taken after finish, because frames() copies only what has been written so far and would lack
  // the closing frame.
  run.frames = terminal.frames();
  // Every frame is the same whether the progress lines were drawn as the
  // work went or only kept (a run whose files change between answers cannot
  // be repeated).
  if (repeatable) {
    const auto [frames, status] = PlainStreamRun(answers);
    EXPECT_EQ(frames, run.frames) << "the frames differ where the progress lines are only kept";
    EXPECT_EQ(status, run.exitStatus);
  }
  return run;
}

std::string screenWith(const ScenarioRun& run, std::string_view text, bool last) {
  if (last) {
    for (auto it = run.waits.rbegin(); it != run.waits.rend(); ++it)
      if (it->find(text) != std::string::npos) return *it;
  } else {
    for (const std::string& screen : run.waits)
      if (screen.find(text) != std::string::npos) return screen;
  }
  ADD_FAILURE() << "no screen shows: " << text;
  return {};
}

std::string progressWith(const ScenarioRun& run, std::string_view text) {
  for (auto it = run.progress.rbegin(); it != run.progress.rend(); ++it)
    if (it->find(text) != std::string::npos) return *it;
  ADD_FAILURE() << "no progress screen shows: " << text;
  return {};
}

ShownFailure shownFailure(const std::string& finalScreen) {
  std::vector<std::string> rows;
  std::size_t start = 0;
  for (std::size_t end; (end = finalScreen.find('\n', start)) != std::string::npos; start = end + 1)
    rows.push_back(finalScreen.substr(start, end - start));
  rows.push_back(finalScreen.substr(start));
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  // Walks up from the last non-empty row to the nearest empty one: rows "a", "", "b", "c" give
  // first = 2 and the message "b c".
  std::size_t first = rows.size();
  while (first > 0 && !rows[first - 1].empty()) --first;
  ShownFailure shown;
  for (std::size_t r = first; r < rows.size(); ++r) shown.message += (r == first ? "" : " ") + rows[r];
  const std::size_t at = shown.message.rfind(" in line ");
  if (at != std::string::npos && shown.message.find(" of module ERRSCOPE at address ", at) != std::string::npos) {
    shown.message.erase(at);
    shown.located = true;
  }
  return shown;
}

// GoogleTest finds this by argument-dependent lookup and uses it to print the value when a
// comparison fails.
void PrintTo(const ShownFailure& shown, std::ostream* out) {
  *out << '"' << shown.message << '"' << (shown.located ? " with its location" : " standing alone");
}

void expectGolden(const std::string& screen, const std::string& name) {
  expectGoldenFile(screen, std::filesystem::path("scenarios") / "golden" / (name + ".txt"));
}

std::string examplesDir() { return std::string(ERRSCOPE_SOURCE_DIR) + "/examples"; }

}  // namespace errscope::testing
