#include "cli/outputs.h"
#include "report/result_screen.h"
#include "screen/cp437.h"
#include "screen/screen.h"

namespace errscope {

std::string ScreenDocument(std::span<const AnalysisResult> results) {
  std::string document;
  for (const AnalysisResult& result : results) {
    if (!document.empty()) document += "\f\n";
    Screen screen;
    DrawResultScreen(screen, result, ResultScreenUse::CommandLine);
    for (int row = 1; row < screen.row(); ++row) document += cp437::GlyphsOf(screen.rowText(row)) + '\n';
    // In single precision the rows are the dialogue's result screen and
    // nothing else; double precision, which the dialogue never uses, says so.
    if (result.precision == Precision::Double) document += "\nPrecision: double\n";
  }
  return document;
}

}  // namespace errscope
