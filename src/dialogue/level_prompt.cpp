#include "dialogue/level_prompt.h"

#include <string_view>

#include "core/arith.h"
#include "format/text_to_number.h"

namespace errscope {

namespace {
constexpr std::string_view LevelPrompt = "ENTER THE TWO-SIDED PROBABILITY LEVEL (DEFAULT=.05) --> ";
static_assert(LevelPrompt.size() == 56);
}  // namespace

// A level of 0 or less, or an answer without a leading number, keeps the
// default.  Any other level must leave a one-tail probability strictly
// between 0 and .5 once it is stored in single precision: a level of 1 or
// more leaves nothing for the interval, and a level so small (1E-50) or so
// near 1 (.99999999) that its half rounds to 0 or to .5 would give a t value
// without meaning.
void AskTwoSidedLevel(AnalysisState& state, Console& console) {
  state.DegreesOfFreedom = store(Ext{state.RowCount} - 1);
  state.TailProbability = 0.025f;
  console.printLine();
  for (;;) {
    state.Answer = console.inputText(LevelPrompt, true);
    const Conversion level = convertNumber(state.Answer, Precision::Double);
    if (level.negative || (!level.overflow && level.value == 0)) return;
    if (!level.overflow && level.value < 1) {
      const float tail = store(Ext{level.value} / 2);
      if (tail > 0 && tail < 0.5f) {
        state.TailProbability = tail;
        return;
      }
    }
    console.printLine("The level must lie between 0 and 1.");
  }
}

}  // namespace errscope
