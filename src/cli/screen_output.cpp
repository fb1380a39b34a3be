#include <string>

#include "cli/outputs.h"
#include "console/screen.h"
#include "core/text_util.h"
#include "report/result_screen.h"

namespace errscope {

namespace {

ReportedSeries reported(const SeriesAnalysis& s, float criticalR) {
  return {s.correlation.r, s.correlation.noSpread, NormalityVerdictText(s.correlation.r, criticalR, s.correlation.noSpread),
          s.measures, s.meanSquareError};
}

ResultScreenData screenData(const AnalysisReport& report) {
  const Analysis& a = report.analysis;
  ResultScreenData data;
  data.fileName = upperCase(report.file);  // as the dialogue shows the typed name
  data.standardName = report.standard.name;
  data.testedName = report.tested.name;
  data.rowCount = a.rowCount;
  data.degreesOfFreedom = a.degreesOfFreedom;
  data.criticalR = a.criticalR;
  data.tailProbability = a.tailProbability;
  data.toleranceFactor = a.toleranceFactor;
  data.confidenceText = ToleranceConfidenceTexts[static_cast<std::size_t>(a.choices.confidenceChoice - 1)];
  data.proportionText = ToleranceProportionTexts[static_cast<std::size_t>(a.choices.proportionChoice - 1)];
  data.absolute = reported(a.absolute, a.criticalR);
  data.percent = reported(a.percent, a.criticalR);
  return data;
}

}  // namespace

void WriteScreen(std::ostream& out, std::span<const AnalysisReport> reports) {
  bool first = true;
  for (const AnalysisReport& report : reports) {
    if (!first) out << "\f\n";
    first = false;
    Screen screen;
    DrawResultScreen(screen, screenData(report));
    for (int row = 1; row < screen.row(); ++row) out << screen.rowText(row) << '\n';
    out << "\nPrecision: " << report.precision << '\n';
  }
}

}  // namespace errscope
