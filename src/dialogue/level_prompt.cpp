#include "dialogue/level_prompt.h"

#include <string_view>

#include "core/arith.h"
#include "format/text_to_number.h"

namespace errscope {

namespace {
constexpr std::string_view LevelPrompt = "ENTER THE TWO-SIDED PROBABILITY LEVEL (DEFAULT=.05) --> ";
static_assert(LevelPrompt.size() == 56);
}  // namespace

void AskTwoSidedLevel(AnalysisState& state, Console& console) {
  state.DegreesOfFreedom = store(Ext{state.RowCount} - 1);
  state.TailProbability = 0.025f;
  console.printLine();
  for (;;) {
    state.Answer = console.inputText(LevelPrompt, true);
    const Conversion level = convertNumber(state.Answer, Precision::Double);
    if (level.overflow) fail(msg::Overflow);
    if (level.value < 1) {
      if (level.value > 0) state.TailProbability = store(Ext{level.value} / 2);
      return;
    }
    // A two-sided level of 1 or more leaves no probability for the interval.
    console.printLine("The level must be below 1.");
  }
}

}  // namespace errscope
