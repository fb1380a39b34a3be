#pragma once
// The three output formats of the command line, each written from the
// analyses' results alone.
#include <ostream>
#include <span>
#include <string>

#include "analysis/result.h"

namespace errscope {

// Rows 1–21 of the result screen (and the warning rows) of each analysis as
// the dialogue draws them, then the precision; analyses apart by a form feed line.
void WriteScreen(std::ostream& out, std::span<const AnalysisResult> results);

// One JSON object per analysis, an array of them for several.
void WriteJson(std::ostream& out, std::span<const AnalysisResult> results);

// A heading line (unless `heading` is off) and one line per analysis.
void WriteCsv(std::ostream& out, std::span<const AnalysisResult> results, bool heading);

// "2 observations left out for a missing value: lines 4, 9", the first lines
// only, and "…" when there are more; empty when none was left out.
std::string LeftOutSentence(const AnalysisResult& result);

// The shortest decimal that reads back as the same value in the precision
// used: 0.1f → "0.1".
std::string ShortestDecimal(double value, Precision precision);

}  // namespace errscope
