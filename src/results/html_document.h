#pragma once
// The results as one self-contained HTML page to share (--format html): no
// script, no style sheet, font or image from elsewhere, so that it reads the
// same in any browser, offline, and prints on A4.  It is generated from the
// schema (schema.h) and the result screen's sentences: each analysis's
// members under their objects' titles, each labelled with its meaning (the
// absolute and the percent series side by side), every number as JSON and
// CSV write it (the shortest decimal that reads back as the same value),
// the screen's sentences in words, the warnings, and the figure inline as
// SVG.  With several analyses, a summary table of them first; with groups,
// one section per group.
#include <span>
#include <string>

#include "analysis/result.h"

namespace errscope {

// An analysis's figure: its SVG document, or why it has none.
struct PageFigure {
  std::string svg;
  std::string absence;
};

// One figure per result (none: no figure section).
std::string HtmlDocument(std::span<const AnalysisResult> results, std::span<const PageFigure> figures);

// An SVG document made to stand inside a page: its XML declaration dropped,
// its size left to the page (its view box kept), and its ids (and the
// references to them) prefixed by `prefix`, so that several figures' glyphs
// and clips never meet.
std::string InlineSvg(std::string_view svg, std::string_view prefix);

}  // namespace errscope
