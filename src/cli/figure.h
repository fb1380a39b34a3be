#pragma once
// The figure of one analysis, drawn with cairo into an SVG, PDF or PNG file
// chosen by the file's extension: normal probability plots of the absolute and
// the percent errors, and both error series against the standard with the
// bias and its prediction and tolerance bands.
#include <string>

#include "analysis/result.h"
#include "cli/figure_data.h"
#include "cli/figure_size.h"

namespace errscope {

// The figure's file, built whole in memory; its kind by the extension of
// `path` (named in messages).  An AnalysisFailure when cairo cannot draw it.
std::string FigureDocument(const std::string& path, const AnalysisResult& result, const FigureData& data,
                           FigureSize size);

}  // namespace errscope
