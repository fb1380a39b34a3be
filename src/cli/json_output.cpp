#include <nlohmann/json.hpp>

#include "cli/choices.h"
#include "cli/outputs.h"
#include "core/arith.h"

namespace errscope {

namespace {

// Numbers held as single values, so that each is written as the shortest
// decimal that reads back as the same single value.
using Json = nlohmann::basic_json<nlohmann::ordered_map, std::vector, std::string, bool, std::int64_t,
                                  std::uint64_t, float>;

Json field(const FieldRef& f) { return Json{{"field", f.number}, {"name", f.name}}; }

Json series(const SeriesAnalysis& s, float criticalR) {
  Json j;
  j["correlation"] = s.correlation.noSpread ? Json(nullptr) : Json(s.correlation.r);
  j["critical_value"] = criticalR;
  j["verdict"] = VerdictName(s.verdict);
  j["method"] = MethodName(s.distributionFree);
  j["bias"] = -s.measures.bias;  // tested − standard, as the result screen shows it
  j["bias_confidence_half_width"] = s.measures.confidenceHalfWidth;
  j["prediction_half_width"] = s.measures.predictionHalfWidth;
  j["tolerance_half_width"] = s.toleranceHalfWidth;
  j["standard_deviation"] = s.measures.stdDev;
  j["mean_square_error"] = s.meanSquareError;
  j["bias_significant"] = s.biasSignificant;
  return j;
}

Json analysis(const AnalysisReport& r) {
  const Analysis& a = r.analysis;
  Json j;
  j["file"] = r.file;
  j["observations"] = a.observations;
  j["precision"] = r.precision;
  j["standard"] = field(r.standard);
  j["tested"] = field(r.tested);
  j["choices"] = Json{{"normality_level", LevelValue(r.normalityLevel)},
                      {"two_sided_level", store(2 * Ext{a.tailProbability})},
                      {"confidence", LevelValue(r.confidence)},
                      {"proportion", LevelValue(r.proportion)}};
  j["degrees_of_freedom"] = static_cast<std::int64_t>(a.degreesOfFreedom);
  j["t_value"] = a.tValue;
  j["tolerance_factor"] = a.toleranceFactor;
  j["absolute"] = series(a.absolute, a.criticalR);
  j["percent"] = series(a.percent, a.criticalR);
  j["warnings"] = Json::array();
  if (a.lowDegreesOfFreedom()) j["warnings"].push_back(LowDegreesWarning);
  return j;
}

}  // namespace

void WriteJson(std::ostream& out, std::span<const AnalysisReport> reports) {
  if (reports.size() == 1) {
    out << analysis(reports.front()).dump(2) << '\n';
    return;
  }
  Json all = Json::array();
  for (const AnalysisReport& r : reports) all.push_back(analysis(r));
  out << all.dump(2) << '\n';
}

}  // namespace errscope
