#include <string>

#include "cli/outputs.h"
#include "console/screen.h"
#include "core/text_util.h"
#include "report/result_screen.h"

namespace errscope {

namespace {

// The screen shows single values: in single precision the results are
// single values exactly; in double precision they are rounded to single here.
float shown(double value) { return static_cast<float>(value); }

ReportedSeries reported(const SeriesAnalysis& s) {
  const AccuracyMeasures measures{shown(s.measures.bias), shown(s.measures.stdDev),
                                  shown(s.measures.confidenceHalfWidth), shown(s.measures.predictionHalfWidth)};
  return {shown(s.correlation.r), s.correlation.noSpread, NormalityVerdictText(s.verdict), measures,
          shown(s.toleranceHalfWidth), shown(s.meanSquareError)};
}

ResultScreenData screenData(const AnalysisReport& report) {
  const Analysis& a = report.analysis;
  ResultScreenData data;
  data.fileName = upperCase(report.file);  // as the dialogue shows the typed name
  data.standardName = report.standard.name;
  data.testedName = report.tested.name;
  data.rowCount = shown(a.rowCount);
  data.degreesOfFreedom = shown(a.degreesOfFreedom);
  data.criticalR = shown(a.criticalR);
  data.tailProbability = shown(a.tailProbability);
  data.toleranceFactor = shown(a.toleranceFactor);
  data.confidenceText = ToleranceConfidenceTexts[static_cast<std::size_t>(a.choices.confidenceChoice - 1)];
  data.proportionText = ToleranceProportionTexts[static_cast<std::size_t>(a.choices.proportionChoice - 1)];
  data.absolute = reported(a.absolute);
  data.percent = reported(a.percent);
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
    // In single precision the rows are the dialogue's result screen and
    // nothing else; double precision, which the dialogue never uses, says so.
    if (report.analysis.choices.precision == ValuePrecision::Double) out << "\nPrecision: double\n";
  }
}

}  // namespace errscope
