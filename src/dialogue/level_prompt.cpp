#include "dialogue/level_prompt.h"

#include <string_view>

#include "analysis/rules.h"
#include "analysis/steps.h"
#include "format/text_to_number.h"

namespace errscope {

namespace {
constexpr std::string_view LevelPrompt = "ENTER THE TWO-SIDED PROBABILITY LEVEL (DEFAULT=.05) --> ";
static_assert(LevelPrompt.size() == 56);
}  // namespace

// The answer is read as a number in double precision (an answer without a
// leading number reads as 0, which keeps the default).
void AskTwoSidedLevel(AnalysisState& state, Console& console) {
  console.printLine();
  for (;;) {
    state.Answer = console.inputText(LevelPrompt, true);
    const Conversion level = ConvertNumber(state.Answer, Precision::Double);
    switch (JudgeTwoSidedLevel(level.value, level.negative, level.overflow)) {
      case LevelJudgement::Default: SetTwoSidedLevel<float>(state.Result, 0); return;
      case LevelJudgement::Accepted: SetTwoSidedLevel<float>(state.Result, level.value); return;
      case LevelJudgement::Refused: break;
    }
    console.printLine("The level must lie between 0 and 1.");
  }
}

}  // namespace errscope
