#include <string>

#include "analysis/rules.h"
#include "cli/outputs.h"
#include "report/result_screen.h"
#include "screen/screen.h"

namespace errscope {

std::string LeftOutSentence(const AnalysisResult& result) {
  if (result.leftOut == 0) return {};
  std::string text = std::to_string(result.leftOut) + (result.leftOut == 1 ? " observation" : " observations") +
                     " left out for a missing value: line" + (result.leftOut == 1 ? " " : "s ");
  for (std::size_t k = 0; k < result.leftOutLines.size(); ++k)
    text += (k ? ", " : "") + std::to_string(result.leftOutLines[k]);
  if (result.leftOutLines.size() < result.leftOut) text += ", …";
  return text;
}

void WriteScreen(std::ostream& out, std::span<const AnalysisResult> results) {
  bool first = true;
  for (const AnalysisResult& result : results) {
    if (!first) out << "\f\n";
    first = false;
    Screen screen;
    DrawResultScreen(screen, result);
    for (int row = 1; row < screen.row(); ++row) out << screen.rowText(row) << '\n';
    // In single precision the rows are the dialogue's result screen and
    // nothing else; double precision, which the dialogue never uses, says so.
    if (result.precision == Precision::Double) out << "\nPrecision: double\n";
    if (result.singleBeyondDialogue) out << "\n" << SinglePrecisionWarning << "\n";
    if (result.leftOut > 0) out << "\n" << LeftOutSentence(result) << "\n";
  }
}

}  // namespace errscope
