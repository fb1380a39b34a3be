#pragma once
// The members each error series has in JSON and in CSV, written once: JSON
// writes them as the members of the series's object, CSV as the columns
// "absolute_NAME" and "percent_NAME", in this order.
#include <span>
#include <string_view>
#include <variant>

#include "analysis/result.h"

namespace errscope {

// A member's value: none (JSON null, an empty CSV cell), a number in the
// precision used, a text or a truth value.
using FieldValue = std::variant<std::monostate, double, std::string_view, bool>;

struct SeriesField {
  std::string_view name;
  FieldValue (*value)(const AnalysisResult& analysis, const SeriesResult& series);
  bool inCsv = true;  // CSV writes values shared by both series once, among the analysis's columns
};

std::span<const SeriesField> SeriesFields();

}  // namespace errscope
