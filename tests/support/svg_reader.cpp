/*
 * Parses an SVG text with expat and collects its drawn paths with their colours and transformed
 * points. The two element callbacks in ReadSvg share one State through expat's user data: the
 * start handler notes the root's attributes and builds the paths, and both handlers keep count of
 * the open defs elements. Paths met before a parse error stay in the result, so callers need
 * wellFormed to tell a complete document from a partial one.
 */
#include "support/svg_reader.h"

#include <expat.h>

#include <cmath>
#include <cstdio>
#include <sstream>

namespace errscope::testing {

namespace {

// The colon in the search text keeps "fill" from matching "fill-opacity". "fill:rgb(50%,0%,100%)"
// gives 0.5, 0, 1, while "fill:none" gives nullopt.
std::optional<SvgColour> ColourAfter(const std::string& style, const std::string& key) {
  const std::size_t at = style.find(key + ":rgb(");
  if (at == std::string::npos) return std::nullopt;
  SvgColour c;
  if (std::sscanf(style.c_str() + at + key.size(), ":rgb(%lf%%,%lf%%,%lf%%)", &c.r, &c.g, &c.b) != 3)
    return std::nullopt;
  c.r /= 100, c.g /= 100, c.b /= 100;
  return c;
}

// The default is the identity, kept for a path without a transform. matrix(2,0,0,-2,10,100) takes
// the point (3,4) to (16,92).
struct Matrix {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  SvgPoint apply(SvgPoint p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
};

Matrix MatrixOf(const std::string& transform) {
  Matrix m;
  if (!transform.empty())
    std::sscanf(transform.c_str(), "matrix(%lf,%lf,%lf,%lf,%lf,%lf)", &m.a, &m.b, &m.c, &m.d, &m.e, &m.f);
  return m;
}

// Relies on blanks between letters and numbers: "M 0 0 L 5 0 M 1 1 L 2 2" gives two subpaths of
// two points each.
std::vector<std::vector<SvgPoint>> SubpathsOf(const std::string& d, const Matrix& m) {
  std::vector<std::vector<SvgPoint>> subpaths;
  std::istringstream in(d);
  for (std::string word; in >> word;) {
    if (std::isalpha(static_cast<unsigned char>(word[0]))) {
      if (word == "M") subpaths.emplace_back();
      continue;
    }
    SvgPoint p{std::stod(word), 0};
    in >> p.y;
    if (subpaths.empty()) subpaths.emplace_back();
    subpaths.back().push_back(m.apply(p));
  }
  return subpaths;
}

struct State {
  SvgDocument document;
  int defsDepth = 0;
};

}  // namespace

SvgDocument ReadSvg(const std::string& text) {
  State state;
  XML_Parser parser = XML_ParserCreate(nullptr);
  XML_SetUserData(parser, &state);
  XML_SetElementHandler(
      parser,
      [](void* data, const XML_Char* name, const XML_Char** attributes) {
        State& s = *static_cast<State*>(data);
        const std::string element = name;
        std::string style, d, transform;
        for (int k = 0; attributes[k]; k += 2) {
          const std::string key = attributes[k];
          if (key == "style") style = attributes[k + 1];
          if (key == "d") d = attributes[k + 1];
          if (key == "transform") transform = attributes[k + 1];
          if (s.document.root.empty() && key == "width") s.document.width = attributes[k + 1];
          if (s.document.root.empty() && key == "height") s.document.height = attributes[k + 1];
        }
        // Set only after the attribute loop, as an empty root name is what marks the first element
        // there.
        if (s.document.root.empty()) s.document.root = element;
        if (element == "defs") ++s.defsDepth;
        if (element == "path" && s.defsDepth == 0)
          s.document.paths.push_back(
              {ColourAfter(style, "fill"), ColourAfter(style, "stroke"), SubpathsOf(d, MatrixOf(transform))});
      },
      [](void* data, const XML_Char* name) {
        if (std::string(name) == "defs") --static_cast<State*>(data)->defsDepth;
      });
  // The final 1 tells expat that no more text follows, so an element left open counts as an error.
  state.document.wellFormed = XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1) == XML_STATUS_OK;
  XML_ParserFree(parser);
  return state.document;
}

bool SameColour(const SvgColour& a, double r, double g, double b) {
  return std::fabs(a.r - r) < 0.005 && std::fabs(a.g - g) < 0.005 && std::fabs(a.b - b) < 0.005;
}

}  // namespace errscope::testing
