#include "analysis/rules.h"
#include "cli/outputs.h"
#include "report/result_screen.h"
#include "screen/screen.h"

namespace errscope {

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
  }
}

}  // namespace errscope
