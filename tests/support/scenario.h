#pragma once
// Whole-program scenarios: the program run on a data file with a list of
// typed answers, through the stream terminal, with a clock that reads 0.  The
// screen at every input wait is kept, for comparison with golden screens.
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "screen/screen.h"
#include "support/in_directory.h"

namespace errscope::testing {

struct ScenarioRun {
  std::vector<std::string> waits;     // the 25 screen rows at each input wait
  std::vector<std::string> progress;  // each distinct screen drawn during long work
  std::string finalScreen;            // the 25 rows when the program ended
  std::string frames;                 // what the stream terminal wrote
  int exitStatus = -1;
};

// Is shown the screen before each typed answer is read (to change the data
// file between passes, for example).
using BeforeAnswer = std::function<void(const Screen&)>;

// Runs the program in `directory` (so typed file names are relative to it)
// with `answers` as the keyboard input.
ScenarioRun runScenario(const std::string& directory, std::string_view answers, BeforeAnswer beforeAnswer = {});

// The screen at the first input wait whose screen contains `text`, searching
// from the end when `last` is set.
std::string screenWith(const ScenarioRun& run, std::string_view text, bool last = false);

// The last screen drawn during long work that contains `text`.
std::string progressWith(const ScenarioRun& run, std::string_view text);

// The fatal error a final screen ends with: its rows after the last empty
// row, joined by blanks, less the location (" in line N of module ...") that
// the classic messages carry; and whether it carried one.
struct ShownFailure {
  std::string message;
  bool located = false;
  bool operator==(const ShownFailure&) const = default;
};
ShownFailure shownFailure(const std::string& finalScreen);
void PrintTo(const ShownFailure& shown, std::ostream* out);

// Compares a 25-row screen with tests/scenarios/golden/<name>.txt.  With
// ERRSCOPE_UPDATE_GOLDEN=1 in the environment the golden file is written.
void expectGolden(const std::string& screen, const std::string& name);

// Path of the examples/ folder.
std::string examplesDir();

}  // namespace errscope::testing
