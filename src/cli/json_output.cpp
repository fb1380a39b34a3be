#include <nlohmann/json.hpp>

#include "cli/choices.h"
#include "cli/outputs.h"

namespace errscope {

namespace {

// Numbers held in the value type of the precision used, so that each is
// written as the shortest decimal that reads back as the same value.
template <typename Number>
using JsonOf = nlohmann::basic_json<nlohmann::ordered_map, std::vector, std::string, bool, std::int64_t,
                                    std::uint64_t, Number>;

template <typename Json>
Json number(double value) {
  return Json(static_cast<typename Json::number_float_t>(value));
}

template <typename Json>
Json field(const FieldRef& f) {
  return Json{{"field", f.number}, {"name", f.name}};
}

template <typename Json>
Json series(const SeriesAnalysis& s, double criticalR) {
  Json j;
  j["correlation"] = s.correlation.noSpread ? Json(nullptr) : number<Json>(s.correlation.r);
  j["critical_value"] = number<Json>(criticalR);
  j["verdict"] = VerdictName(s.verdict);
  j["method"] = MethodName(s.distributionFree);
  j["bias"] = number<Json>(-s.measures.bias);  // tested − standard, as the result screen shows it
  j["bias_confidence_half_width"] = number<Json>(s.measures.confidenceHalfWidth);
  j["prediction_half_width"] = number<Json>(s.measures.predictionHalfWidth);
  j["tolerance_half_width"] = number<Json>(s.toleranceHalfWidth);
  j["standard_deviation"] = number<Json>(s.measures.stdDev);
  j["mean_square_error"] = number<Json>(s.meanSquareError);
  j["bias_significant"] = s.biasSignificant;
  return j;
}

template <typename Json>
Json analysis(const AnalysisReport& r) {
  const Analysis& a = r.analysis;
  Json j;
  j["file"] = r.file;
  j["observations"] = a.observations;
  j["precision"] = r.precision();
  j["standard"] = field<Json>(r.standard);
  j["tested"] = field<Json>(r.tested);
  j["choices"] = Json{{"normality_level", number<Json>(LevelValue(r.normalityLevel))},
                      {"two_sided_level", number<Json>(a.twoSidedLevel)},
                      {"confidence", number<Json>(LevelValue(r.confidence))},
                      {"proportion", number<Json>(LevelValue(r.proportion))}};
  j["degrees_of_freedom"] = static_cast<std::int64_t>(a.degreesOfFreedom);
  j["t_value"] = number<Json>(a.tValue);
  j["tolerance_factor"] = number<Json>(a.toleranceFactor);
  j["absolute"] = series<Json>(a.absolute, a.criticalR);
  j["percent"] = series<Json>(a.percent, a.criticalR);
  j["warnings"] = Json::array();
  if (a.lowDegreesOfFreedom()) j["warnings"].push_back(LowDegreesWarning);
  return j;
}

template <typename Json>
std::string dump(std::span<const AnalysisReport> reports) {
  if (reports.size() == 1) return analysis<Json>(reports.front()).dump(2);
  Json all = Json::array();
  for (const AnalysisReport& r : reports) all.push_back(analysis<Json>(r));
  return all.dump(2);
}

}  // namespace

void WriteJson(std::ostream& out, std::span<const AnalysisReport> reports) {
  // One run reads the file in one precision, so every analysis shares it.
  const bool single = reports.front().analysis.choices.precision == ValuePrecision::Single;
  out << (single ? dump<JsonOf<float>>(reports) : dump<JsonOf<double>>(reports)) << '\n';
}

}  // namespace errscope
