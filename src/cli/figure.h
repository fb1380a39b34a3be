#pragma once
// The figure of one analysis, drawn with cairo into an SVG, PDF or PNG file
// chosen by the file's extension: normal probability plots of the absolute and
// the percent errors, and both error series against the standard with the
// bias and its prediction and tolerance bands.
#include <string>

#include "cli/figure_layout.h"
#include "cli/report_data.h"

namespace errscope {

// An AnalysisFailure when the file cannot be written.
void WriteFigure(const std::string& path, const AnalysisReport& report, FigureSize size);

}  // namespace errscope
