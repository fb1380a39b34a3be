#pragma once
// The results as the screen format writes them: each analysis's result
// screen as the dialogue draws it, less the dialogue's print-screen line, each
// byte as its code page 437 glyph; then what the dialogue never shows (the
// precision where it is double, the warnings, the observations left out, the
// agreement block).  Analyses apart by a form feed line; a group's analysis
// under its group's line, one that failed as the reason.
#include <span>
#include <string>
#include <vector>

#include "analysis/result.h"

namespace errscope {

std::string ScreenDocument(std::span<const AnalysisResult> results);

// The line a group's analysis stands under, "Group: station = A"; empty for
// an analysis of no group.
std::string GroupLine(const AnalysisResult& result);

// The sentences of the screen format's agreement block, each line without
// its indent and the block's heading; none without the agreement measures.
std::vector<std::string> AgreementSentences(const AnalysisResult& result);

// "2 observations left out for a missing value: lines 4, 9", the first lines
// only, and "…" when there are more; empty when none was left out.
std::string LeftOutSentence(const AnalysisResult& result);

// The percent series's observations left out for a standard of 0, in the
// same form; empty when none was.
std::string PercentLeftOutSentence(const AnalysisResult& result);

}  // namespace errscope
