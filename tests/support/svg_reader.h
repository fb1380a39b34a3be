#pragma once
// The paths of an SVG document as cairo writes them, read with expat: each
// path's fill and stroke colours and its subpaths' points (curve control
// points included), in the document's units with the path's transform
// applied.  For the figure tests, which find the marks by their colours.
#include <optional>
#include <string>
#include <vector>

namespace errscope::testing {

struct SvgColour {
  double r = 0, g = 0, b = 0;  // 0 to 1
};

struct SvgPoint {
  double x = 0, y = 0;
};

struct SvgPath {
  std::optional<SvgColour> fill, stroke;
  std::vector<std::vector<SvgPoint>> subpaths;  // split where a move starts one
};

struct SvgDocument {
  bool wellFormed = false;
  std::string root, width, height;  // the root element's name and size
  std::vector<SvgPath> paths;       // outside <defs> (glyph outlines are left out)
};

SvgDocument ReadSvg(const std::string& text);

// The colour within half a percent in each component.
bool SameColour(const SvgColour& a, double r, double g, double b);

}  // namespace errscope::testing
