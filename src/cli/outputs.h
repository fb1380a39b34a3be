#pragma once
// The three output formats of the command line, each built whole in memory
// from the analyses' results alone, before any file is opened.  Text from the
// data file is shown as shown_text.h says: glyphs on the screen format, valid
// UTF-8 without control characters in JSON and CSV.
#include <span>
#include <string>

#include "analysis/result.h"

namespace errscope {

// The result screen of each analysis as the dialogue draws it, less the
// dialogue's print-screen line, each byte as its code page 437 glyph; then
// what the dialogue never shows (the precision where it is double, the
// warnings, the observations left out, the agreement block).  Analyses apart
// by a form feed line.
std::string ScreenDocument(std::span<const AnalysisResult> results);

// One JSON object per analysis, an array of them for several, indented.
std::string JsonDocument(std::span<const AnalysisResult> results);

// JSON Lines: one compact JSON object per analysis, each on its own line.
std::string JsonLines(std::span<const AnalysisResult> results);

// A heading line (unless `heading` is off) and one line per analysis.
std::string CsvDocument(std::span<const AnalysisResult> results, bool heading);

// "2 observations left out for a missing value: lines 4, 9", the first lines
// only, and "…" when there are more; empty when none was left out.
std::string LeftOutSentence(const AnalysisResult& result);

// The shortest decimal that reads back as the same value in the precision
// used: 0.1f → "0.1".
std::string ShortestDecimal(double value, Precision precision);

}  // namespace errscope
