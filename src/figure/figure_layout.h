#pragma once
// Where the figure puts everything: eight cells (six panels and the key,
// which takes two) in a grid chosen for the figure's shape, each panel's plotting area, data
// ranges, ticks, lines and every piece of text with its measured box.  The
// drawing only renders this, so the tests read the same geometry the figure
// shows.
#include <cstdint>
#include <string>
#include <vector>

#include "figure/figure_api.h"
#include "figure/figure_data.h"
#include "figure/text_fit.h"

namespace errscope {

struct Box {
  double left = 0, top = 0, width = 0, height = 0;
  double right() const { return left + width; }
  double bottom() const { return top + height; }
  bool contains(const Box& b) const {
    constexpr double slack = 1e-6;
    return b.left >= left - slack && b.top >= top - slack && b.right() <= right() + slack &&
           b.bottom() <= bottom() + slack;
  }
  bool overlaps(const Box& b) const {
    return b.left < right() && left < b.right() && b.top < bottom() && top < b.bottom();
  }
};

// A line of text.  Its box is its advance width by the font's ascent plus
// descent; a vertical line reads upwards, turned a quarter anticlockwise.
struct TextItem {
  std::string text;
  double size = 0;
  bool bold = false;
  bool vertical = false;
  double ascent = 0;  // from the box's top (vertical: its left) to the baseline
  Box box;
};

enum class PanelKind {
  AbsoluteDifference,
  PercentDifference,
  TestedAgainstStandard,
  AbsoluteProbability,
  PercentProbability,
  Mountain,
  Key
};

enum class LineStyle {
  Bias,
  Prediction,
  Tolerance,
  ProportionalBias,
  LeastSquares,
  Identity,
  Deming,
  PassingBablok,
  LimitsOfAgreement,
  LimitsByLevel,
  Mountain
};

// A line in the data's coordinates: y = intercept + slope · x, or, for an
// absolute line shown in percent of the standard, y = 100 (intercept / x + slope).
struct PanelLine {
  LineStyle style = LineStyle::Bias;
  double intercept = 0, slope = 0;
  bool percentOfX = false;
  double at(double x) const { return percentOfX ? 100 * (intercept / x + slope) : intercept + slope * x; }
};

struct PanelFrame {
  Box plot;  // the plotting area, in pixels
  double xMin = 0, xMax = 1, yMin = 0, yMax = 1;
  double px(double x) const { return plot.left + (x - xMin) / (xMax - xMin) * plot.width; }
  double py(double y) const { return plot.bottom() - (y - yMin) / (yMax - yMin) * plot.height; }
  double dataX(double px) const { return xMin + (px - plot.left) / plot.width * (xMax - xMin); }
};

// The shaded 2-D bins of a scatter panel: counts by cell of a grid over the
// plotting area, row by row from its top left.
struct Bins {
  int columns = 0, rows = 0;
  std::vector<std::uint32_t> counts;
  std::uint32_t most = 0;
  Box cell(const Box& plot, int column, int row) const {
    const double w = plot.width / columns, h = plot.height / rows;
    return {plot.left + column * w, plot.top + row * h, w, h};
  }
};

struct KeyEntry {
  enum class Sample { Point, Bins, Line } sample = Sample::Line;
  LineStyle style = LineStyle::Bias;  // a line's
  Box sampleBox;
  std::vector<TextItem> text;
};

struct Panel {
  PanelKind kind = PanelKind::Key;
  Box cell;
  PanelFrame frame;
  PointSource source = PointSource::Tested;
  std::vector<TextItem> title;   // its lines
  std::vector<TextItem> labels;  // tick labels and axis titles
  std::vector<double> xTicks, yTicks;
  std::vector<PanelLine> lines;
  Bins bins;                  // a binned scatter panel's
  std::vector<KeyEntry> key;  // the key's entries
};

struct FigureLayout {
  int width = 0, height = 0;
  double lineScale = 1;  // line widths, dashes and markers
  double markerRadius = 3;
  std::vector<TextItem> title;
  std::vector<Panel> panels;       // the key last
  bool binned = false;             // the scatter panels as shaded bins
  std::vector<std::size_t> ranks;  // the ranks the probability plots show
  const Panel& panel(PanelKind kind) const;
};

// Expects a request the module has checked (n ≥ 3, sizes positive, finite values).
FigureLayout LayOutFigure(const ErrscopeFigureRequest& request, const TextMeasure& measure);

// Every text of the layout, for checks: the title's, then each panel's.
std::vector<const TextItem*> AllText(const FigureLayout& layout);

}  // namespace errscope
