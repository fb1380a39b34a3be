// Progress lines drawn as the work goes where the terminal shows them, and
// kept where it does not: the last one drawn when the work ends, every one in
// order when it fails.
#include "console/progress_lines.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <vector>

#include "console/stream_terminal.h"
#include "support/scripted_terminal.h"

namespace errscope {
namespace {

struct Outcome {
  std::vector<int> drawnDuringWork, drawnAfterWork;
  bool rethrown = false;
};

// Steps 1..5 through ProgressLines on `terminal`, the work failing after
// step `failAfter` (0: never).
Outcome RunSteps(Terminal& terminal, int failAfter) {
  Console console(terminal);
  Outcome outcome;
  bool working = false;
  ProgressLines<int> lines(
      console, [&](const int& step) { (working ? outcome.drawnDuringWork : outcome.drawnAfterWork).push_back(step); },
      5);
  try {
    lines.run([&] {
      struct Working {
        bool& flag;
        ~Working() { flag = false; }
      } during{working = true};
      for (int step = 1; step <= 5; ++step) {
        lines(step);
        if (step == failAfter) throw std::runtime_error("failed");
      }
    });
  } catch (const std::runtime_error&) {
    outcome.rethrown = true;
  }
  return outcome;
}

TEST(ProgressLines, DrawnAsTheWorkGoesOnlyWhereShown) {
  struct Case {
    const char* name;
    bool shown;
    int failAfter;
    std::vector<int> drawnDuringWork, drawnAfterWork;
  };
  const std::vector<Case> cases = {
      {"shown", true, 0, {1, 2, 3, 4, 5}, {}},
      {"shown, failing", true, 3, {1, 2, 3}, {}},
      {"kept: the last at the end", false, 0, {}, {5}},
      {"kept, failing: all in order", false, 3, {}, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::ScriptedTerminal scripted;
    std::istringstream in;
    std::ostringstream out;
    StreamTerminal stream(in, out);
    EXPECT_FALSE(stream.showsProgress());
    const Outcome outcome = RunSteps(c.shown ? static_cast<Terminal&>(scripted) : stream, c.failAfter);
    EXPECT_EQ(outcome.drawnDuringWork, c.drawnDuringWork);
    EXPECT_EQ(outcome.drawnAfterWork, c.drawnAfterWork);
    EXPECT_EQ(outcome.rethrown, c.failAfter != 0);
  }
}

}  // namespace
}  // namespace errscope
