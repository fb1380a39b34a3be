#pragma once
// A terminal for stage tests: typed answers from a list (echoed into the
// screen), no key presses; it keeps the whole screen at every input wait and
// one chosen row at every redraw during long work (a progress line).
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/terminal.h"

namespace errscope::testing {

class ScriptedTerminal : public Terminal {
 public:
  explicit ScriptedTerminal(int progressRow, std::vector<std::string> answers = {})
      : progressRow_(progressRow), answers_(std::move(answers)) {}

  std::optional<std::string> readLine(Screen& screen) override {
    if (next_ == answers_.size()) return std::nullopt;
    screen.printRaw(answers_[next_]);
    return answers_[next_++];
  }
  bool waitKey(const Screen&) override { return false; }
  void present(const Screen& screen, bool force) override {
    if (force)
      waits.push_back(screen.text());
    else
      progressRows.push_back(screen.rowText(progressRow_));
  }
  bool redirected() const override { return true; }
  void finish(const Screen&) override {}

  std::vector<std::string> waits;
  std::vector<std::string> progressRows;

 private:
  int progressRow_;
  std::vector<std::string> answers_;
  std::size_t next_ = 0;
};

}  // namespace errscope::testing
