#include "results/csv_document.h"

#include <charconv>

#include "results/csv_formula_guard.h"
#include "results/schema.h"
#include "results/shown_text.h"

namespace errscope {

namespace {

// A field quoted when it holds a comma, a quote or a line end (RFC 4180),
// or when it is a text kept from reading as a formula.
std::string Quoted(std::string_view text) {
  const bool defused = text.size() > 1 && text[0] == '\'' && LooksLikeFormula(text.substr(1));
  if (!defused && text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string q = "\"";
  for (char c : text) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}

std::string Joined(const std::vector<std::string>& parts) {
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : " ") + part;
  return text;
}

// A list's numbers separated by blanks, NA for one that is none.
template <typename List, typename Number>
std::string ListCell(const List& list, Number number) {
  std::vector<std::string> parts;
  for (const auto& item : list) parts.push_back(item ? number(*item) : std::string("NA"));
  return Joined(parts);
}

// The cells of one member: two for an interval or a list of them, one otherwise.
void AppendCells(std::vector<std::string>& row, const Member& member, const MemberValue& value, Precision p) {
  if (member.type == MemberType::Intervals) {
    const IntervalList* list = std::get_if<IntervalList>(&value);
    row.push_back(list ? ListCell(*list, [p](const Interval<double>& i) { return ShortestDecimal(i.lower, p); }) : "");
    row.push_back(list ? ListCell(*list, [p](const Interval<double>& i) { return ShortestDecimal(i.upper, p); }) : "");
    return;
  }
  if (member.type == MemberType::Interval) {
    const Interval<double>* interval = std::get_if<Interval<double>>(&value);
    row.push_back(interval ? ShortestDecimal(interval->lower, p) : "");
    row.push_back(interval ? ShortestDecimal(interval->upper, p) : "");
    return;
  }
  struct Visitor {
    Precision p;
    std::string operator()(std::monostate) const { return {}; }
    std::string operator()(double v) const { return ShortestDecimal(v, p); }
    std::string operator()(std::int64_t v) const { return std::to_string(v); }
    std::string operator()(const std::string& v) const { return DefusedCsvText(v); }
    std::string operator()(bool v) const { return v ? "TRUE" : "FALSE"; }
    std::string operator()(const Interval<double>&) const { return {}; }
    std::string operator()(const std::vector<std::int64_t>& v) const {
      std::vector<std::string> parts;
      for (const std::int64_t n : v) parts.push_back(std::to_string(n));
      return Joined(parts);
    }
    std::string operator()(const std::vector<std::string>& v) const { return DefusedCsvText(Joined(v)); }
    std::string operator()(const NumberList& v) const {
      return ListCell(v, [this](double x) { return ShortestDecimal(x, p); });
    }
    std::string operator()(const IntervalList&) const { return {}; }
  };
  row.push_back(std::visit(Visitor{p}, value));
}

std::vector<std::string> Cells(const AnalysisResult& shown) {
  std::vector<std::string> row;
  for (const Member& member : ResultMembers()) {
    if (member.column.empty()) continue;
    AppendCells(row, member, member.value(shown), shown.precision);
  }
  return row;
}

void AppendRow(std::string& out, const std::vector<std::string>& row) {
  for (std::size_t k = 0; k < row.size(); ++k) out += (k ? "," : "") + Quoted(row[k]);
  out += '\n';
}

}  // namespace

std::vector<std::string> CsvColumnsOf(const Member& member) {
  if (member.column.empty()) return {};
  if (member.type == MemberType::Interval || member.type == MemberType::Intervals)
    return {member.column + "_lower", member.column + "_upper"};
  return {member.column};
}

std::vector<std::string> CsvCellsOf(const Member& member, const MemberValue& value, Precision precision) {
  std::vector<std::string> cells;
  if (!member.column.empty()) AppendCells(cells, member, value, precision);
  return cells;
}

std::vector<std::string> CsvColumns() {
  std::vector<std::string> columns;
  for (const Member& member : ResultMembers())
    for (std::string& column : CsvColumnsOf(member)) columns.push_back(std::move(column));
  return columns;
}

std::string ShortestDecimal(double value, Precision precision) {
  char buffer[32];
  const auto result = precision == Precision::Single
                          ? std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(value))
                          : std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string CsvDocument(std::span<const AnalysisResult> results, bool withHeading) {
  std::string document;
  if (withHeading) AppendRow(document, CsvColumns());
  for (const AnalysisResult& r : results) AppendRow(document, Cells(WithDocumentTexts(r)));
  return document;
}

}  // namespace errscope
