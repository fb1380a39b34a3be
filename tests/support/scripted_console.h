#pragma once
// A Console over a ScriptedTerminal and a ScriptedClock, for in-process tests
// of the keyboard dialogue and of the stages.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/console.h"
#include "support/scripted_terminal.h"

namespace errscope::testing {

// Gives `readings` in turn, then 0 (so a clock that nobody scripted reads 0).
class ScriptedClock {
 public:
  float next() {
    const std::size_t reading = taken_++;
    if (beforeReading) beforeReading(reading);
    return reading < readings.size() ? readings[reading] : 0.0f;
  }
  std::size_t taken() const { return taken_; }

  std::vector<float> readings;
  // Told the number (from 0) of each reading just before it is given.
  std::function<void(std::size_t)> beforeReading;

 private:
  std::size_t taken_ = 0;
};

class ScriptedConsole {
 public:
  // `answers`: the typed lines, each ended by "\n".
  explicit ScriptedConsole(std::string answers = {})
      : terminal(std::move(answers)), console(terminal, [this] { return clock.next(); }) {}
  ScriptedConsole(const ScriptedConsole&) = delete;
  ScriptedConsole& operator=(const ScriptedConsole&) = delete;

  // Screen row r (1..25) without trailing blanks.
  std::string row(int r) const { return console.screen().rowText(r); }
  // The 25 rows, as at an input wait.
  std::string screenText() const { return console.screen().text(); }
  bool screenShows(std::string_view text) const { return screenText().find(text) != std::string::npos; }

  ScriptedTerminal terminal;
  ScriptedClock clock;
  Console console;
};

}  // namespace errscope::testing
