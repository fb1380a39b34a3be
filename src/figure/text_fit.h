#pragma once
// Fitting text into a width: greedy word wrapping, shrinking the font down to
// a floor, and an ellipsis in the middle of what still does not fit.  The
// widths come from a TextMeasure, so the layout and its tests measure with
// the font the drawing uses.
#include <string>
#include <string_view>
#include <vector>

namespace errscope {

class TextMeasure {
 public:
  virtual ~TextMeasure() = default;
  // The advance width of a line of UTF-8 text at a font size, in pixels.
  virtual double width(std::string_view text, double size, bool bold) const = 0;
  // The font's ascent and descent at a size: a line's box is ascent + descent high.
  virtual double ascent(double size) const = 0;
  virtual double descent(double size) const = 0;
};

// The text as valid UTF-8: each byte that does not belong to a valid sequence
// becomes U+FFFD (a data file's names may be in any 8-bit encoding).
std::string ValidUtf8(std::string_view text);

// The text cut in the middle, with an ellipsis, to fit maxWidth (at least the ellipsis).
std::string Ellipsize(const std::string& text, double maxWidth, double size, bool bold, const TextMeasure& measure);

// The font sizes tried, from the nominal one down to the floor, 6 % apart.
std::vector<double> FontSizes(double nominal, double floor);

struct FittedText {
  double size = 0;
  std::vector<std::string> lines;
};

// The first candidate that fits in at most maxLines lines no wider than
// maxWidth (a line feed starts a paragraph): each is tried at the nominal
// size and a little smaller, the last down to `floor`; if even that does not
// fit, it is set at the floor with the overflow ellipsized.
FittedText FitText(const std::vector<std::string>& candidates, double maxWidth, int maxLines, double nominal,
                   double floor, bool bold, const TextMeasure& measure);

}  // namespace errscope
