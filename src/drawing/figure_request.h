#pragma once
// The figure module's request for one analysis: the result's numbers and
// words, and pointers into the analysis's own arrays, so that nothing is
// copied per observation.
#include <span>
#include <string>

#include "analysis/analyse.h"
#include "analysis/result.h"
#include "analysis/run_analysis.h"
#include "drawing/figure_size.h"
#include "figure/figure_api.h"

namespace errscope {

struct FigureRequest {
  ErrscopeFigureRequest fields{};  // its strings are set by view()
  std::string title, standardName, testedName, absoluteVerdict, percentVerdict, normalityLevel;
  // The request, pointing into this object's strings: valid while it lives, unchanged.
  ErrscopeFigureRequest view() const;
};

// The format named by the file's extension: .svg, .pdf or .png (the options
// accept no other).
ErrscopeFigureFormat FigureFormatOf(const std::string& path);

// The figure of an analysis: its result (with the agreement measures, whose
// lines it draws), its standard and tested values and the series it left.
// The arrays must outlive the request.
template <typename T>
FigureRequest FigureRequestFor(const AnalysisResult& result, std::span<const T> standard, std::span<const T> tested,
                               const AnalysisSeries<T>& series, FigureSize size, ErrscopeFigureFormat format);

// The figure of an analysis that kept its series and values
// (AnalysisOptions::keepSeries), which must outlive the request.  An
// AnalysisFailure when the figure cannot be drawn: a standard of 0 leaves
// the percent differences it plots undefined.
FigureRequest FigureRequestFor(const Analysis& analysis, FigureSize size, ErrscopeFigureFormat format,
                               unsigned threads = 1);

}  // namespace errscope
