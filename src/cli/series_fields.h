#pragma once
// The members each error series has in JSON and in CSV, written once: JSON
// writes them as the members of the series's object, CSV as the columns
// "absolute_NAME" and "percent_NAME", in this order.
#include <span>
#include <string_view>

#include "analysis/result.h"
#include "cli/field_value.h"

namespace errscope {

struct SeriesField {
  std::string_view name;
  FieldValue (*value)(const AnalysisResult& analysis, const SeriesResult& series);
  bool inCsv = true;  // CSV writes values shared by both series once, among the analysis's columns
};

std::span<const SeriesField> SeriesFields();

}  // namespace errscope
