#include <charconv>
#include <string>
#include <vector>

#include "cli/choices.h"
#include "cli/outputs.h"

namespace errscope {

namespace {

const std::vector<std::string> SeriesColumns = {
    "correlation", "verdict", "method", "bias", "bias_confidence_half_width", "prediction_half_width",
    "tolerance_half_width", "standard_deviation", "mean_square_error", "bias_significant"};

// A field quoted when it holds a comma, a quote or a line end (RFC 4180).
std::string quoted(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string q = "\"";
  for (char c : text) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}

void seriesCells(std::vector<std::string>& row, const SeriesAnalysis& s, ValuePrecision p) {
  const auto decimal = [p](double v) { return ShortestDecimal(v, p); };
  row.push_back(s.correlation.noSpread ? "" : decimal(s.correlation.r));
  row.emplace_back(VerdictName(s.verdict));
  row.emplace_back(MethodName(s.distributionFree));
  row.push_back(decimal(-s.measures.bias));
  row.push_back(decimal(s.measures.confidenceHalfWidth));
  row.push_back(decimal(s.measures.predictionHalfWidth));
  row.push_back(decimal(s.toleranceHalfWidth));
  row.push_back(decimal(s.measures.stdDev));
  row.push_back(decimal(s.meanSquareError));
  row.emplace_back(s.biasSignificant ? "true" : "false");
}

std::vector<std::string> cells(const AnalysisReport& r) {
  const Analysis& a = r.analysis;
  const ValuePrecision p = a.choices.precision;
  const auto decimal = [p](double v) { return ShortestDecimal(v, p); };
  std::vector<std::string> row = {r.file,
                                  std::to_string(a.observations),
                                  std::string(r.precision()),
                                  std::to_string(r.standard.number),
                                  r.standard.name,
                                  std::to_string(r.tested.number),
                                  r.tested.name,
                                  decimal(LevelValue(r.normalityLevel)),
                                  decimal(a.twoSidedLevel),
                                  decimal(LevelValue(r.confidence)),
                                  decimal(LevelValue(r.proportion)),
                                  decimal(a.tValue),
                                  decimal(a.toleranceFactor),
                                  decimal(a.criticalR)};
  seriesCells(row, a.absolute, p);
  seriesCells(row, a.percent, p);
  row.push_back(a.lowDegreesOfFreedom() ? std::string(LowDegreesWarning) : "");
  return row;
}

std::vector<std::string> heading() {
  std::vector<std::string> h = {"file",          "observations",     "precision",      "standard_field",
                                "standard_name", "tested_field",     "tested_name",    "normality_level",
                                "two_sided_level", "confidence",     "proportion",     "t_value",
                                "tolerance_factor", "critical_value"};
  for (const char* series : {"absolute_", "percent_"})
    for (const std::string& column : SeriesColumns) h.push_back(series + column);
  h.emplace_back("warning");
  return h;
}

void writeRow(std::ostream& out, const std::vector<std::string>& row) {
  for (std::size_t k = 0; k < row.size(); ++k) out << (k ? "," : "") << quoted(row[k]);
  out << '\n';
}

}  // namespace

std::string ShortestDecimal(double value, ValuePrecision precision) {
  char buffer[32];
  const auto result = precision == ValuePrecision::Single
                          ? std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(value))
                          : std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

void WriteCsv(std::ostream& out, std::span<const AnalysisReport> reports, bool withHeading) {
  if (withHeading) writeRow(out, heading());
  for (const AnalysisReport& r : reports) writeRow(out, cells(r));
}

}  // namespace errscope
