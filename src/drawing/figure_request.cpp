#include "drawing/figure_request.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <type_traits>
#include <variant>

#include "analysis/agreement.h"
#include "analysis/failure.h"
#include "analysis/menus.h"
#include "analysis/verdicts.h"
#include "results/shown_text.h"
#include "core/contract.h"

namespace errscope {

namespace {

// The bias as shown, tested − standard (the sorted series holds the errors
// standard − tested, which the module negates).
ErrscopeFigureSeries SeriesOf(const SeriesResult& s, const void* sorted) {
  return {sorted, s.bias, s.predictionHalfWidth, s.toleranceHalfWidth, s.noSpread, s.r, nullptr};
}

}  // namespace

ErrscopeFigureRequest FigureRequest::view() const {
  ErrscopeFigureRequest r = fields;
  r.title = title.c_str();
  r.standardName = standardName.c_str();
  r.testedName = testedName.c_str();
  r.absolute.verdict = absoluteVerdict.c_str();
  r.percent.verdict = percentVerdict.c_str();
  r.normalityLevel = normalityLevel.c_str();
  return r;
}

ErrscopeFigureFormat FigureFormatOf(const std::string& path) {
  const std::string ext = std::filesystem::path(path).extension().string();
  return ext == ".png" ? ErrscopeFigurePng : ext == ".pdf" ? ErrscopeFigurePdf : ErrscopeFigureSvg;
}

template <typename T>
FigureRequest FigureRequestFor(const AnalysisResult& result, std::span<const T> standard, std::span<const T> tested,
                               const AnalysisSeries<T>& series, FigureSize size, ErrscopeFigureFormat format) {
  ERRSCOPE_EXPECTS(standard.size() == result.observations && tested.size() == standard.size() &&
                   series.absolute.size() == standard.size() && series.percent.size() == standard.size() &&
                   series.scores.size() == standard.size());
  FigureRequest q;
  // Names from the file drawn as the other documents write them: valid UTF-8
  // as it stands, anything else as its code page 437 glyphs.
  const AnalysisResult shown = WithDocumentTexts(result);
  q.title = (shown.file.empty() ? "" : shown.file + ": ") + shown.tested.name + " tested against the standard " + shown.standard.name +
            ", n = " + std::to_string(result.observations) + " (" + std::string(PrecisionName(result.precision)) +
            " precision)";
  q.standardName = shown.standard.name;
  q.testedName = shown.tested.name;
  q.absoluteVerdict = NormalityName(result.absolute.normality);
  q.percentVerdict = NormalityName(result.percent.normality);
  q.normalityLevel = ChosenEntry(NormalityLevelMenu, result.normalityReference).text;
  ErrscopeFigureRequest& r = q.fields;
  r.format = format;
  r.width = size.width, r.height = size.height;
  r.valueBytes = sizeof(T);
  r.n = standard.size();
  r.standard = standard.data();
  r.tested = tested.data();
  r.scores = series.scores.data();
  r.absolute = SeriesOf(result.absolute, series.absolute.data());
  r.percent = SeriesOf(result.percent, series.percent.data());
  r.criticalR = result.criticalR;
  r.demingRatio = 1;
  if (result.agreement) {
    const AgreementResult& a = *result.agreement;
    r.proportionalBias = {a.proportionalBias.defined, a.proportionalBias.intercept, a.proportionalBias.slope};
    r.deming = {a.deming.defined, a.deming.intercept, a.deming.slope};
    r.passingBablok = {a.passingBablok.leftOut ? ERRSCOPE_FIGURE_LINE_LEFT_OUT : int{a.passingBablok.defined},
                       a.passingBablok.intercept, a.passingBablok.slope};
    r.leftOutAbove = FigurePassingBablokLimit;
    r.demingRatio = a.demingRatio;
    r.againstMean = a.against == DifferenceReference::Mean;
    r.limits = {a.limits.defined, static_cast<int>(a.limits.scale), a.limits.lower, a.limits.upper};
    const auto& byLevel = a.limitsByLevel;
    r.levelLower = {byLevel.defined, byLevel.lower.intercept, byLevel.lower.slope};
    r.levelUpper = {byLevel.defined, byLevel.upper.intercept, byLevel.upper.slope};
  }
  return q;
}

FigureRequest FigureRequestFor(const Analysis& analysis, FigureSize size, ErrscopeFigureFormat format,
                               unsigned threads) {
  const AnalysisResult& result = analysis.result;
  if (result.percentLeftOut.count > 0)
    throw AnalysisFailure("The figure cannot be drawn",
                          "the standard is 0 on " + std::string(result.file.empty() ? "row " : "line ") +
                              std::to_string(result.percentLeftOut.firstLines.front()) +
                              ", where the percent differences it plots are undefined");
  const auto meanOfZero = [&](const auto& values) -> std::optional<std::size_t> {
    if constexpr (!std::is_same_v<std::decay_t<decltype(values)>, std::monostate>)
      for (std::size_t i = 0; i < values.standard.size(); ++i)
        if (values.standard[i] + values.tested[i] == 0) return i;
    return std::nullopt;
  };
  if (result.agreement && result.agreement->against == DifferenceReference::Mean)
    if (const std::optional<std::size_t> zero = std::visit(meanOfZero, analysis.values))
      throw AnalysisFailure("The figure cannot be drawn",
                            "the mean of both methods is 0 at observation " + std::to_string(*zero + 1) +
                                ", where the percent differences of the mean it plots are undefined");
  return std::visit(
      [&](const auto& values) -> FigureRequest {
        using Values = std::decay_t<decltype(values)>;
        if constexpr (std::is_same_v<Values, std::monostate>) {
          detail::ContractBroken("the analysis kept its series and values", __FILE__, __LINE__);
        } else {
          using T = typename decltype(values.standard)::value_type;
          FigureRequest q = FigureRequestFor<T>(result, values.standard, values.tested,
                                                std::get<AnalysisSeries<T>>(analysis.series), size, format);
          q.fields.threads = static_cast<int>(std::min(threads, 1024u));
          return q;
        }
      },
      analysis.values);
}

template FigureRequest FigureRequestFor<float>(const AnalysisResult&, std::span<const float>, std::span<const float>,
                                               const AnalysisSeries<float>&, FigureSize, ErrscopeFigureFormat);
template FigureRequest FigureRequestFor<double>(const AnalysisResult&, std::span<const double>, std::span<const double>,
                                                const AnalysisSeries<double>&, FigureSize, ErrscopeFigureFormat);

}  // namespace errscope
