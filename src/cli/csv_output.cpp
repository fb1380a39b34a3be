#include <charconv>
#include <string>
#include <vector>

#include "analysis/menus.h"
#include "analysis/rules.h"
#include "cli/outputs.h"
#include "cli/series_fields.h"
#include "cli/shown_text.h"

namespace errscope {

namespace {

// A field quoted when it holds a comma, a quote or a line end (RFC 4180).
std::string Quoted(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string q = "\"";
  for (char c : text) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}

std::string Cell(const FieldValue& value, Precision p) {
  if (const double* number = std::get_if<double>(&value)) return ShortestDecimal(*number, p);
  if (const std::string_view* text = std::get_if<std::string_view>(&value)) return std::string(*text);
  // The logical constants that R's read.csv and pandas both read as logical.
  if (const bool* truth = std::get_if<bool>(&value)) return *truth ? "TRUE" : "FALSE";
  return "";
}

void SeriesCells(std::vector<std::string>& row, const AnalysisResult& a, const SeriesResult& s) {
  for (const SeriesField& field : SeriesFields())
    if (field.inCsv) row.push_back(Cell(field.value(a, s), a.precision));
}

std::vector<std::string> Cells(const AnalysisResult& r) {
  const Precision p = r.precision;
  const auto decimal = [p](double v) { return ShortestDecimal(v, p); };
  std::vector<std::string> row = {r.file,
                                  std::to_string(r.observations),
                                  std::string(PrecisionName(p)),
                                  std::to_string(r.standard.number),
                                  r.standard.name,
                                  std::to_string(r.tested.number),
                                  r.tested.name,
                                  decimal(ChosenEntry(NormalityLevelMenu, r.normalityReference).value),
                                  decimal(r.twoSidedLevel),
                                  decimal(ChosenEntry(ToleranceConfidenceMenu, r.confidenceReference).value),
                                  decimal(ChosenEntry(ToleranceProportionMenu, r.proportionReference).value),
                                  decimal(r.tValue),
                                  decimal(r.toleranceFactor),
                                  decimal(r.criticalR)};
  SeriesCells(row, r, r.absolute);
  SeriesCells(row, r, r.percent);
  row.push_back(r.lowDegreesOfFreedom ? std::string(LowDegreesWarning) : "");
  return row;
}

std::vector<std::string> Heading() {
  std::vector<std::string> h = {"file",          "observations",     "precision",      "standard_field",
                                "standard_name", "tested_field",     "tested_name",    "normality_level",
                                "two_sided_level", "confidence",     "proportion",     "t_value",
                                "tolerance_factor", "critical_value"};
  for (const char* series : {"absolute_", "percent_"})
    for (const SeriesField& field : SeriesFields())
      if (field.inCsv) h.push_back(series + std::string(field.name));
  h.emplace_back("warning");
  return h;
}

void AppendRow(std::string& out, const std::vector<std::string>& row) {
  for (std::size_t k = 0; k < row.size(); ++k) out += (k ? "," : "") + Quoted(row[k]);
  out += '\n';
}

}  // namespace

std::string ShortestDecimal(double value, Precision precision) {
  char buffer[32];
  const auto result = precision == Precision::Single
                          ? std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(value))
                          : std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string CsvDocument(std::span<const AnalysisResult> results, bool withHeading) {
  std::string document;
  if (withHeading) AppendRow(document, Heading());
  for (const AnalysisResult& r : results) AppendRow(document, Cells(WithDocumentTexts(r)));
  return document;
}

}  // namespace errscope
