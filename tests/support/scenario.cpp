#include "scenario.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "console/console.h"
#include "console/stream_terminal.h"
#include "driver/session.h"

namespace errscope::testing {

InDirectory::InDirectory(const std::filesystem::path& directory) : saved_(std::filesystem::current_path()) {
  std::filesystem::current_path(directory);
}
InDirectory::~InDirectory() { std::filesystem::current_path(saved_); }

namespace {
// The stream terminal, keeping a copy of the screen at every redraw during
// long work too (each distinct screen once), and showing the screen to a
// hook before each answer is read.
class RecordingTerminal : public StreamTerminal {
 public:
  RecordingTerminal(std::istream& in, std::ostream& out, std::vector<std::string>& progress, BeforeAnswer before)
      : StreamTerminal(in, out), progress_(progress), beforeAnswer_(std::move(before)) {}
  std::optional<std::string> readLine(Screen& screen) override {
    if (beforeAnswer_) beforeAnswer_(screen);
    return StreamTerminal::readLine(screen);
  }
  void present(const Screen& screen, bool force) override {
    StreamTerminal::present(screen, force);
    if (force) return;
    std::string text = screen.text();
    if (progress_.empty() || progress_.back() != text) progress_.push_back(std::move(text));
  }

 private:
  std::vector<std::string>& progress_;
  BeforeAnswer beforeAnswer_;
};
}  // namespace

ScenarioRun runScenario(const std::string& directory, std::string_view answers, BeforeAnswer beforeAnswer) {
  InDirectory here(directory);
  std::istringstream in{std::string(answers)};
  std::ostringstream out;
  ScenarioRun run;
  RecordingTerminal terminal(in, out, run.progress, std::move(beforeAnswer));
  terminal.onWait = [&run](const Screen& screen) { run.waits.push_back(screen.text()); };
  Console console(terminal, [] { return 0.0f; });
  run.exitStatus = RunSession(console);
  terminal.finish(console.screen());
  run.finalScreen = console.screen().text();
  run.frames = out.str();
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

void expectGolden(const std::string& screen, const std::string& name) {
  const std::filesystem::path file = std::filesystem::path(ERRSCOPE_TEST_DIR) / "scenarios" / "golden" / (name + ".txt");
  if (const char* update = std::getenv("ERRSCOPE_UPDATE_GOLDEN"); update && std::string(update) == "1") {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << screen;
    return;
  }
  std::ifstream in(file, std::ios::binary);
  ASSERT_TRUE(in) << "missing golden screen " << file;
  std::stringstream golden;
  golden << in.rdbuf();
  EXPECT_EQ(screen, golden.str()) << "screen differs from " << file;
}

std::string examplesDir() { return std::string(ERRSCOPE_SOURCE_DIR) + "/examples"; }

}  // namespace errscope::testing
