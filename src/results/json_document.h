#pragma once
// The results as JSON, generated from the schema (schema.h): one object per
// analysis, each number the shortest decimal that reads back as the same
// value in the analysis's precision.  Texts from outside are shown as
// shown_text.h says.
#include <span>
#include <string>

#include "analysis/result.h"

namespace errscope {

// One object, or an array of them for several analyses or for the groups of
// a grouped run, indented, with a final line end.
std::string JsonDocument(std::span<const AnalysisResult> results);

// JSON Lines: one compact object per analysis, each on its own line.
std::string JsonLines(std::span<const AnalysisResult> results);

// Whether a line is one such object: a JSON object holding the schema's
// members that every analysis has (a JSON Lines record to append after).
bool IsJsonRecord(std::string_view line);

}  // namespace errscope
