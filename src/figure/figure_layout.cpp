#include "figure/figure_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "figure/axis_ticks.h"
#include "figure/chunked_pass.h"

namespace errscope {

namespace {

struct Range {
  double lo = INFINITY, hi = -INFINITY;
  void add(double v) {
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  void add(const Range& r) {
    add(r.lo);
    add(r.hi);
  }
  // The range of a later chunk of values, an empty one included: the same
  // least and greatest values, zeros' signs too, as adding each value.
  void merge(const Range& r) {
    if (r.lo < lo) lo = r.lo;
    if (hi < r.hi) hi = r.hi;
  }
  // 5 % of margin each side; a range without width gets one.
  Range padded() const {
    double a = lo, b = hi;
    if (!(b > a)) {
      const double half = a == 0 ? 1 : std::fabs(a) * 0.1;
      a -= half, b += half;
    }
    const double pad = (b - a) * 0.05;
    return {a - pad, b + pad};
  }
};

// The figure's font sizes and spacings, in pixels: they grow with the
// figure, but never below what can be read.
struct Fonts {
  double heading, title, label, tick, key;
  double floor = 9;  // the smallest any text is shrunk to
  double pad, gap;
};

// The scale is 1 for a figure of 1200 by 900 pixels. At 0.5 the heading would be 8 pixels and is
// held at 12.5. Padding and gap follow the tick size after its lower limit is applied; at scale 1
// they are 6.6 and 3.85 pixels.
Fonts FontsFor(double scale) {
  Fonts f{};
  f.heading = std::max(12.5, 16 * scale);
  f.title = std::max(11.0, 13 * scale);
  f.label = std::max(10.5, 12 * scale);
  f.tick = std::max(10.0, 11 * scale);
  f.key = std::max(10.0, 11.5 * scale);
  f.pad = 0.6 * f.tick;
  f.gap = 0.35 * f.tick;
  return f;
}

// Seven significant digits, as the result screen shows its numbers.
std::string Decimal(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.7g", v);
  return buffer;
}

double LineHeight(double size, const TextMeasure& m) { return m.ascent(size) + m.descent(size); }

TextItem Horizontal(const std::string& text, double size, bool bold, double left, double top, const TextMeasure& m) {
  TextItem t;
  t.text = text, t.size = size, t.bold = bold, t.ascent = m.ascent(size);
  t.box = {left, top, m.width(text, size, bold), LineHeight(size, m)};
  return t;
}

// A vertical line of text whose box is centred on (centreX, centreY).
TextItem Vertical(const std::string& text, double size, double centreX, double centreY, const TextMeasure& m) {
  TextItem t;
  t.text = text, t.size = size, t.vertical = true, t.ascent = m.ascent(size);
  const double length = m.width(text, size, false), thickness = LineHeight(size, m);
  t.box = {centreX - thickness / 2, centreY - length / 2, thickness, length};
  return t;
}

// Lines centred on `centre` from `top` down; returns the bottom.
double CentredLines(std::vector<TextItem>& into, const FittedText& fitted, bool bold, double centre, double top,
                    const TextMeasure& m) {
  for (const std::string& line : fitted.lines) {
    TextItem t = Horizontal(line, fitted.size, bold, 0, top, m);
    t.box.left = centre - t.box.width / 2;
    top = t.box.bottom();
    into.push_back(std::move(t));
  }
  return top;
}

// The grid of the eight cells: the shape that gives the panels the most
// room, judged by the smaller of a cell's width and 1.2 times its height.
struct Grid {
  int columns, rows;
};

Grid GridFor(double width, double height) {
  // A cell lower than this leaves a plot too low to read under its title
  // and axis; such a grid is taken only when no other is left.
  constexpr double LowestCell = 180;
  Grid best{4, 2};
  double bestRoom = -1;
  for (const bool lowAllowed : {false, true}) {
    for (const Grid g : {Grid{4, 2}, Grid{2, 4}, Grid{8, 1}, Grid{1, 8}}) {
      if (!lowAllowed && height / g.rows < LowestCell) continue;
      const double room = std::min(width / g.columns, 1.2 * height / g.rows);
      if (room > bestRoom) best = g, bestRoom = room;
    }
    if (bestRoom >= 0) break;
  }
  return best;
}

// The cells' order, the key last in the last two (side by side in a row of
// the grid, or one above the other in a single column): each error series'
// panels in one column where the grid has two rows, both probability plots
// side by side in two columns.
std::vector<PanelKind> OrderFor(Grid g) {
  using enum PanelKind;
  if (g.columns == 2)
    return {AbsoluteDifference, PercentDifference, AbsoluteProbability, PercentProbability, TestedAgainstStandard,
            Mountain, Key};
  return {AbsoluteDifference, PercentDifference, TestedAgainstStandard, Mountain, AbsoluteProbability,
          PercentProbability, Key};
}

// What one plotting panel shows, before it is placed.
struct PanelPlan {
  PointSource source = PointSource::Tested;
  std::vector<std::string> titles;            // candidates, the most telling first
  std::vector<std::string> xLabels, yLabels;  // candidates, the most telling first
  Range x, y;
  std::vector<PanelLine> lines;
};

struct DataRanges {
  Range standard, tested, level, absolute, percent;
};

DataRanges RangesOf(const FigureData& data, int threads) {
  std::vector<DataRanges> parts(ChunkCount(threads, data.n));
  ForEachChunk(parts.size(), data.n, [&](std::size_t part, std::size_t begin, std::size_t end) {
    DataRanges& r = parts[part];
    for (std::size_t i = begin; i < end; ++i) {
      r.standard.add(data.observation(PointSource::Tested, i).x);
      r.tested.add(data.observation(PointSource::Tested, i).y);
      r.level.add(data.observation(PointSource::AbsoluteDifference, i).x);
      r.absolute.add(data.observation(PointSource::AbsoluteDifference, i).y);
      r.percent.add(data.observation(PointSource::PercentDifference, i).y);
    }
  });
  DataRanges r;
  for (const DataRanges& part : parts) {
    r.standard.merge(part.standard);
    r.tested.merge(part.tested);
    r.level.merge(part.level);
    r.absolute.merge(part.absolute);
    r.percent.merge(part.percent);
  }
  for (const Range* range : {&r.standard, &r.tested, &r.level, &r.absolute, &r.percent})
    if (!std::isfinite(range->lo) || !std::isfinite(range->hi))
      throw std::invalid_argument("the figure's data hold a value that is not finite");
  return r;
}

// Least squares of a probability plot's d on its scores, over every rank
// (deviations about the means, two passes).
PanelLine LeastSquares(const FigureData& data, PointSource source) {
  // The line passes through the mean point. For (-1, 1), (0, 2) and (1, 6) the means are 0 and 3,
  // sxy is 5 and sxx 2, so the slope is 2.5 and the intercept 3. Taking off the means first keeps
  // digits that sums of raw products would lose when values are large beside their spread.
  double mx = 0, my = 0;
  for (std::size_t i = 0; i < data.n; ++i) {
    const Point p = data.rank(source, i);
    mx += p.x, my += p.y;
  }
  mx /= static_cast<double>(data.n), my /= static_cast<double>(data.n);
  double sxy = 0, sxx = 0;
  for (std::size_t i = 0; i < data.n; ++i) {
    const Point p = data.rank(source, i);
    sxy += (p.x - mx) * (p.y - my);
    sxx += (p.x - mx) * (p.x - mx);
  }
  // Scores without any spread give no slope; 0 then makes a level line at the mean.
  const double slope = sxx > 0 ? sxy / sxx : 0;
  return {LineStyle::LeastSquares, my - slope * mx, slope, false};
}

// With a bias of 2, a prediction half-width of 3 and a tolerance half-width of 4, the level lines
// lie at 2, -1, -2, 5 and 6. The y range is widened to the outer pair, -2 to 6, so that all five
// show even where no observation comes near them.
void AddBands(PanelPlan& plan, const ErrscopeFigureSeries& s) {
  plan.lines.push_back({LineStyle::Bias, s.bias, 0, false});
  for (double sign : {-1.0, 1.0}) {
    plan.lines.push_back({LineStyle::Prediction, s.bias + sign * s.predictionHalfWidth, 0, false});
    plan.lines.push_back({LineStyle::Tolerance, s.bias + sign * s.toleranceHalfWidth, 0, false});
  }
  const double reach = std::max(s.predictionHalfWidth, s.toleranceHalfWidth);
  plan.y.add(s.bias - reach);
  plan.y.add(s.bias + reach);
}

// A straight line of a difference panel, its y range at the panel's x range
// added so that it shows.
void AddStraight(PanelPlan& plan, LineStyle style, double intercept, double slope) {
  plan.lines.push_back({style, intercept, slope, false});
  plan.y.add(intercept + slope * plan.x.lo);
  plan.y.add(intercept + slope * plan.x.hi);
}

// The limits of agreement in a difference panel.  Each kind is a line in the
// level A: in units, percent limits p are d = p/100·A; a ratio r is
// d = (r − 1)·A against the standard and d = 2(r − 1)/(r + 1)·A against the
// mean (tested = r·standard); in percent of A these are the constants
// 100·d/A, and limits in units the curves 100·L/A.
void AddLimits(PanelPlan& plan, const ErrscopeFigureRequest& r, bool absolute) {
  if (!r.limits.defined) return;
  for (const double limit : {r.limits.lower, r.limits.upper}) {
    double share = 0;  // d / A
    switch (r.limits.scale) {
      case ErrscopeFigureAbsolute:
        if (absolute)
          AddStraight(plan, LineStyle::LimitsOfAgreement, limit, 0);
        else
          plan.lines.push_back({LineStyle::LimitsOfAgreement, limit, 0, true});
        continue;
      case ErrscopeFigurePercent: share = limit / 100; break;
      default: share = r.againstMean ? 2 * (limit - 1) / (limit + 1) : limit - 1; break;
    }
    if (absolute)
      AddStraight(plan, LineStyle::LimitsOfAgreement, 0, share);
    else
      AddStraight(plan, LineStyle::LimitsOfAgreement, 100 * share, 0);
  }
}

PanelPlan PlanFor(PanelKind kind, const ErrscopeFigureRequest& r, const FigureData& data, const DataRanges& ranges) {
  const std::string s = ValidUtf8(r.standardName ? r.standardName : ""),
                    t = ValidUtf8(r.testedName ? r.testedName : "");
  const std::string d = t + " \u2212 " + s, percentOfStandard = "(" + d + ") / " + s + ", %";
  const std::string percent = r.againstMean ? "(" + d + ") / mean, %" : percentOfStandard;
  const std::vector<std::string> standardAxis = {s + " (standard)", s, "standard"};
  const std::vector<std::string> levelAxis =
      r.againstMean ? std::vector<std::string>{"mean of " + s + " and " + t, "mean of both", "mean"} : standardAxis;
  PanelPlan plan;
  switch (kind) {
    case PanelKind::AbsoluteDifference:
    case PanelKind::PercentDifference: {
      const bool absolute = kind == PanelKind::AbsoluteDifference;
      const std::string& axis = absolute ? d : percent;
      plan.source = absolute ? PointSource::AbsoluteDifference : PointSource::PercentDifference;
      const std::string against = r.againstMean ? " against the mean" : " against the standard";
      plan.titles = absolute ? std::vector<std::string>{"Absolute differences" + against, "Absolute differences"}
                             : std::vector<std::string>{"Percent differences" + against, "Percent differences"};
      plan.xLabels = levelAxis;
      plan.yLabels = {axis + " (tested \u2212 standard)", axis,
                      absolute ? "tested \u2212 standard" : "tested \u2212 standard, %"};
      plan.x = ranges.level, plan.y = absolute ? ranges.absolute : ranges.percent;
      // The series' bands are of d, and of d in percent of the standard.
      if (absolute || !r.againstMean) AddBands(plan, absolute ? r.absolute : r.percent);
      AddLimits(plan, r, absolute);
      // In the percent panel the same line as a percentage of the level.
      if (r.proportionalBias.defined)
        plan.lines.push_back(
            {LineStyle::ProportionalBias, r.proportionalBias.intercept, r.proportionalBias.slope, !absolute});
      if (absolute)
        for (const ErrscopeFigureLine* line : {&r.levelLower, &r.levelUpper})
          if (line->defined) AddStraight(plan, LineStyle::LimitsByLevel, line->intercept, line->slope);
      break;
    }
    case PanelKind::Mountain: {
      plan.source = PointSource::Mountain;
      plan.titles = {"Mountain plot: folded distribution of the differences", "Mountain plot of the differences",
                     "Mountain plot"};
      plan.xLabels = {d + " (tested \u2212 standard)", d, "tested \u2212 standard"};
      plan.yLabels = {"folded percentile, %", "percentile, %", "%"};
      plan.x = ranges.absolute;
      plan.y.add(0);
      plan.y.add(50);
      break;
    }
    case PanelKind::TestedAgainstStandard:
      plan.source = PointSource::Tested;
      plan.titles = {"Tested against the standard"};
      plan.xLabels = standardAxis;
      plan.yLabels = {t + " (tested)", t, "tested"};
      // The same range on both axes, so the identity is the diagonal.
      plan.x = ranges.standard;
      plan.x.add(ranges.tested);
      plan.y = plan.x;
      plan.lines.push_back({LineStyle::Identity, 0, 1, false});
      if (r.deming.defined) plan.lines.push_back({LineStyle::Deming, r.deming.intercept, r.deming.slope, false});
      if (r.passingBablok.defined == 1)
        plan.lines.push_back({LineStyle::PassingBablok, r.passingBablok.intercept, r.passingBablok.slope, false});
      break;
    case PanelKind::AbsoluteProbability:
    case PanelKind::PercentProbability: {
      const bool absolute = kind == PanelKind::AbsoluteProbability;
      const ErrscopeFigureSeries& series = absolute ? r.absolute : r.percent;
      plan.source = absolute ? PointSource::AbsoluteRanks : PointSource::PercentRanks;
      const std::string which = absolute ? "absolute" : "percent";
      const std::string coefficient = series.noSpread ? "no r (no spread)" : "r = " + Decimal(series.r);
      const std::string level = ValidUtf8(r.normalityLevel ? r.normalityLevel : "");
      const std::string verdict = ValidUtf8(series.verdict ? series.verdict : "");
      const std::string critical = Decimal(r.criticalR);
      plan.titles = {
          "Normal probability plot, " + which + " differences\n" + coefficient + ", critical r (" + level +
              ") = " + critical + ": " + verdict,
          "Probability plot, " + which + " differences\n" + coefficient + ", critical " + critical + ": " + verdict,
          (absolute ? "Absolute" : "Percent") + std::string(" differences\n") + coefficient + ", critical " + critical +
              ": " + verdict};
      plan.xLabels = {"normal score"};
      const std::string ordered = "ordered " + (absolute ? d : percentOfStandard);
      plan.yLabels = {ordered + " (errors negated)", ordered,
                      absolute ? "ordered tested \u2212 standard" : "ordered tested \u2212 standard, %"};
      for (std::size_t i : {std::size_t{0}, data.n - 1}) {
        const Point p = data.rank(plan.source, i);
        plan.x.add(p.x);
        plan.y.add(p.y);
      }
      plan.lines.push_back(LeastSquares(data, plan.source));
      break;
    }
    case PanelKind::Key: break;
  }
  return plan;
}

// About `count` ticks down to 2, the most whose labels keep apart; when
// none keep apart, the fewest ticks that are at least 2 (a label that would
// meet its neighbour is then left out).
template <typename Apart>
std::vector<double> TicksThatFit(double lo, double hi, int count, Apart apart) {
  std::vector<double> ticks, fewest;
  for (; count >= 2; --count) {
    ticks = NiceTicks(lo, hi, count);
    if (ticks.size() >= 2 && apart(ticks)) return ticks;
    if (ticks.size() >= 2) fewest = ticks;
  }
  for (int more = 3; fewest.empty() && more <= 12; ++more)
    if (const std::vector<double> t = NiceTicks(lo, hi, more); t.size() >= 2) fewest = t;
  return fewest.empty() ? ticks : fewest;
}

// With fewer than two ticks the length of the axis stands in for the spacing, so the tick text
// still has a step to go by.
double StepOf(const std::vector<double>& ticks, double lo, double hi) {
  return ticks.size() >= 2 ? ticks[1] - ticks[0] : hi - lo;
}

void LayOutPlot(Panel& p, const PanelPlan& plan, const Fonts& f, const TextMeasure& m) {
  const Box& c = p.cell;
  const double inner = c.width - 2 * f.pad, tickH = LineHeight(f.tick, m);
  PanelFrame& frame = p.frame;
  const Range xr = plan.x.padded(), yr = plan.y.padded();
  frame.xMin = xr.lo, frame.xMax = xr.hi, frame.yMin = yr.lo, frame.yMax = yr.hi;

  // Heights first: the title above, the tick labels and the axis title below.
  const FittedText title = FitText(plan.titles, inner, 3, f.title, f.floor, true, m);
  const double titleBottom = CentredLines(p.title, title, true, c.left + c.width / 2, c.top + f.pad, m);
  frame.plot.top = titleBottom + f.pad + tickH / 2;
  const FittedText xTitle = FitText(plan.xLabels, inner, 1, f.label, f.floor, false, m);
  const double xTitleTop = c.bottom() - f.pad - LineHeight(xTitle.size, m);
  frame.plot.height = xTitleTop - f.gap - tickH - f.gap - frame.plot.top;
  if (!(frame.plot.height > 0)) throw std::logic_error("no room for a panel's plot");

  // The y ticks, their labels and the axis title set the left margin; in a
  // narrow cell fewer ticks, whose coarser step has shorter labels, until
  // the plot keeps a readable width.
  constexpr double NarrowestPlot = 100;
  const double yLo = frame.yMin, yHi = frame.yMax, height = frame.plot.height;
  const FittedText yTitle = FitText(plan.yLabels, height, 1, f.label, f.floor, false, m);
  const double yTitleThickness = LineHeight(yTitle.size, m);
  std::vector<TextItem> yTickLabels;
  for (int most = std::clamp(static_cast<int>(height / (2.5 * tickH)), 2, 9); most >= 2; --most) {
    p.yTicks = TicksThatFit(yLo, yHi, most, [&](const std::vector<double>& t) {
      return (t[1] - t[0]) / (yHi - yLo) * height >= tickH + f.gap;
    });
    const double yStep = StepOf(p.yTicks, yLo, yHi);
    yTickLabels.clear();
    double widest = 0;
    for (double t : p.yTicks) {
      yTickLabels.push_back(Horizontal(TickText(t, yStep), f.tick, false, 0, 0, m));
      widest = std::max(widest, yTickLabels.back().box.width);
    }
    frame.plot.left = c.left + f.pad + yTitleThickness + f.gap + widest + f.gap;
    frame.plot.width = c.right() - f.pad - tickH / 2 - frame.plot.left;
    if (frame.plot.width >= NarrowestPlot) break;
  }
  if (!(frame.plot.width > 0)) throw std::logic_error("no room for a panel's plot");
  for (std::size_t k = 0; k < p.yTicks.size(); ++k) {
    TextItem& t = yTickLabels[k];
    t.box.left = frame.plot.left - f.gap - t.box.width;
    t.box.top = frame.py(p.yTicks[k]) - t.box.height / 2;
    p.labels.push_back(std::move(t));
  }
  p.labels.push_back(Vertical(yTitle.lines.front(), yTitle.size, c.left + f.pad + yTitleThickness / 2,
                              frame.plot.top + height / 2, m));

  // The x ticks: the most whose labels keep apart; a label that would leave
  // the cell or meet a y label is left out (its tick stays).
  const double xLo = frame.xMin, xHi = frame.xMax, width = frame.plot.width;
  const auto xLabel = [&](double t, double step) {
    TextItem item = Horizontal(TickText(t, step), f.tick, false, 0, frame.plot.bottom() + f.gap, m);
    item.box.left = frame.px(t) - item.box.width / 2;
    return item;
  };
  p.xTicks = TicksThatFit(xLo, xHi, std::clamp(static_cast<int>(width / (3 * f.tick)), 2, 9),
                          [&](const std::vector<double>& t) {
                            const double step = t[1] - t[0];
                            for (std::size_t k = 1; k < t.size(); ++k)
                              if (xLabel(t[k - 1], step).box.right() + 2 * f.gap > xLabel(t[k], step).box.left)
                                return false;
                            return true;
                          });
  const double xStep = StepOf(p.xTicks, xLo, xHi);
  const std::size_t yLabelCount = p.labels.size();
  for (double t : p.xTicks) {
    TextItem item = xLabel(t, xStep);
    const bool meets = std::any_of(p.labels.begin(), p.labels.begin() + static_cast<std::ptrdiff_t>(yLabelCount),
                                   [&](const TextItem& y) { return y.box.overlaps(item.box); });
    const bool crowds = p.labels.size() > yLabelCount && p.labels.back().box.right() + f.gap > item.box.left;
    if (c.contains(item.box) && !meets && !crowds) p.labels.push_back(std::move(item));
  }
  TextItem xAxis = Horizontal(xTitle.lines.front(), xTitle.size, false, 0, xTitleTop, m);
  xAxis.box.left = std::clamp(frame.plot.left + width / 2 - xAxis.box.width / 2, c.left + f.pad,
                              c.right() - f.pad - xAxis.box.width);
  p.labels.push_back(std::move(xAxis));
}

// A line of the key: its sample, its full text and a shorter one for small figures.
struct KeyText {
  KeyEntry::Sample sample;
  LineStyle style;
  std::string text, shortText;
};

// The sign stands between the terms and the slope is written by its size alone, so a slope of -2
// reads as minus 2 times x, not plus -2.
std::string Equation(const char* y, const char* x, const ErrscopeFigureLine& line) {
  const std::string sign = line.slope < 0 ? " \u2212 " : " + ";
  return std::string(y) + " = " + ShortNumber(line.intercept) + sign + ShortNumber(std::fabs(line.slope)) + " \u00d7 " +
         x;
}

// Commas go in from the right, so the positions still to come do not shift: 1234567 becomes
// 1234,567 and then 1,234,567. The position is signed because it can drop to 0 or below; 123
// starts at 0 and gets no comma.
std::string WithThousands(std::uint64_t v) {
  std::string digits = std::to_string(v);
  for (std::ptrdiff_t at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3)
    digits.insert(static_cast<std::size_t>(at), ",");
  return digits;
}

// The limits of agreement's entry: its numbers on its own scale.
std::string LimitsText(const ErrscopeFigureRequest& r) {
  if (!r.limits.defined) return "limits of agreement: not defined";
  const std::string range = ShortNumber(r.limits.lower) + " to " + ShortNumber(r.limits.upper);
  switch (r.limits.scale) {
    case ErrscopeFigureAbsolute: return "limits of agreement, " + range;
    case ErrscopeFigurePercent:
      return "limits of agreement, " + range + " % of the " + (r.againstMean ? "mean" : "standard");
    default: return "limits of agreement, ratio tested / standard " + range;
  }
}

std::vector<KeyText> KeyTexts(const ErrscopeFigureRequest& r, const FigureLayout& layout, std::uint32_t mostInBin) {
  using Sample = KeyEntry::Sample;
  std::vector<KeyText> k;
  if (layout.binned)
    k.push_back({Sample::Bins, LineStyle::Bias,
                 "observations per square, 1 to " + WithThousands(mostInBin) + " (darker: more)",
                 "observations per square (darker: more)"});
  else
    k.push_back({Sample::Point, LineStyle::Bias, "an observation", "an observation"});
  if (layout.ranks.size() < r.n)
    k.push_back({Sample::Point, LineStyle::Bias,
                 "probability plots: " + WithThousands(layout.ranks.size()) + " of " + WithThousands(r.n) +
                     " ranks, evenly spaced, the extremes kept",
                 "probability plots: evenly spaced ranks"});
  k.push_back({Sample::Line, LineStyle::Bias, "bias (tested \u2212 standard)", "bias"});
  k.push_back({Sample::Line, LineStyle::Prediction, "bias \u00b1 prediction half-width", "\u00b1 prediction"});
  k.push_back({Sample::Line, LineStyle::Tolerance, "bias \u00b1 tolerance half-width", "\u00b1 tolerance"});
  k.push_back({Sample::Line, LineStyle::ProportionalBias,
               r.proportionalBias.defined ? "proportional bias, " + Equation("d", "standard", r.proportionalBias) +
                                                " (as % of the standard in the percent panel)"
                                          : "proportional bias: not defined",
               "proportional bias"});
  k.push_back({Sample::Line, LineStyle::LimitsOfAgreement, LimitsText(r), "limits of agreement"});
  k.push_back({Sample::Line, LineStyle::LimitsByLevel,
               r.levelLower.defined ? "limits by level (regression of d and |residual| on the " +
                                          std::string(r.againstMean ? "mean" : "standard") + ")"
                                    : "limits by level: not defined",
               "limits by level"});
  k.push_back({Sample::Line, LineStyle::LeastSquares, "least-squares line of the probability plot", "least squares"});
  k.push_back({Sample::Line, LineStyle::Mountain, "mountain plot: percentile of d folded at 50", "mountain plot"});
  k.push_back({Sample::Line, LineStyle::Identity, "identity, tested = standard", "identity"});
  const std::string lambda = "Deming (\u03bb = " + ShortNumber(r.demingRatio) + ")";
  k.push_back({Sample::Line, LineStyle::Deming,
               r.deming.defined ? lambda + ", " + Equation("tested", "standard", r.deming) : lambda + ": not defined",
               "Deming"});
  k.push_back({Sample::Line, LineStyle::PassingBablok,
               r.passingBablok.defined == ERRSCOPE_FIGURE_LINE_LEFT_OUT
                   ? "Passing\u2013Bablok: left out above " + WithThousands(r.leftOutAbove) +
                         " observations (--agreement computes it)"
               : r.passingBablok.defined ? "Passing\u2013Bablok, " + Equation("tested", "standard", r.passingBablok)
                                       : "Passing\u2013Bablok: not defined",
               r.passingBablok.defined == ERRSCOPE_FIGURE_LINE_LEFT_OUT ? "Passing\u2013Bablok: left out"
                                                                         : "Passing\u2013Bablok"});
  return k;
}

// The key's entries at one font size; false when they do not fit the cell.
bool LayOutKeyAt(Panel& p, const std::vector<KeyText>& texts, bool shortTexts, double size, const Fonts& f,
                 const TextMeasure& m) {
  const Box& c = p.cell;
  const double lineH = LineHeight(size, m), sampleW = 2.6 * size;
  const double textLeft = c.left + f.pad + sampleW + f.gap, textWidth = c.right() - f.pad - textLeft;
  // An earlier try may have left entries here. The panel's title must already be placed, since the
  // entries start below it.
  p.key.clear();
  double top = p.title.back().box.bottom() + f.pad;
  for (const KeyText& t : texts) {
    const FittedText fitted = FitText({shortTexts ? t.shortText : t.text}, textWidth, 4, size, size, false, m);
    KeyEntry entry;
    entry.sample = t.sample, entry.style = t.style;
    entry.sampleBox = {c.left + f.pad, top, sampleW, lineH};
    for (const std::string& line : fitted.lines) {
      entry.text.push_back(Horizontal(line, size, false, textLeft, top, m));
      top += lineH;
    }
    top += 0.3 * lineH;
    p.key.push_back(std::move(entry));
  }
  return top - 0.3 * lineH <= c.bottom() - f.pad;
}

// The full texts are tried at all sizes before the short ones, so smaller print is preferred to
// less detail. When nothing fits, the entries of the last try stay in the panel.
void LayOutKey(Panel& p, const std::vector<KeyText>& texts, const Fonts& f, const TextMeasure& m) {
  const Box& c = p.cell;
  CentredLines(p.title, FitText({"Key"}, c.width - 2 * f.pad, 1, f.title, f.floor, true, m), true, c.left + c.width / 2,
               c.top + f.pad, m);
  for (bool shortTexts : {false, true})
    for (double size : FontSizes(f.key, f.floor))
      if (LayOutKeyAt(p, texts, shortTexts, size, f, m)) return;
}

// The binned scatter panels' counts, in one pass over the observations.
void CountBins(std::vector<Panel*>& panels, const FigureData& data, double binSide, int threads) {
  for (Panel* p : panels) {
    const Box& plot = p->frame.plot;
    p->bins.columns = std::clamp(static_cast<int>(plot.width / binSide), 1, 120);
    p->bins.rows = std::clamp(static_cast<int>(plot.height / binSide), 1, 120);
    p->bins.counts.assign(static_cast<std::size_t>(p->bins.columns) * static_cast<std::size_t>(p->bins.rows), 0);
  }
  // Each chunk counts into its own squares, added up after: whole numbers.
  std::vector<std::vector<std::vector<std::uint32_t>>> parts(ChunkCount(threads, data.n));
  ForEachChunk(parts.size(), data.n, [&](std::size_t part, std::size_t begin, std::size_t end) {
    std::vector<std::vector<std::uint32_t>>& counts = parts[part];
    for (const Panel* p : panels) counts.emplace_back(p->bins.counts.size(), 0);
    for (std::size_t i = begin; i < end; ++i)
      for (std::size_t k = 0; k < panels.size(); ++k) {
        const Panel* p = panels[k];
        const Point q = data.observation(p->source, i);
        const PanelFrame& fr = p->frame;
        const Bins& b = p->bins;
        const auto column =
            std::clamp(static_cast<int>((q.x - fr.xMin) / (fr.xMax - fr.xMin) * b.columns), 0, b.columns - 1);
        const auto row =
            std::clamp(static_cast<int>((fr.yMax - q.y) / (fr.yMax - fr.yMin) * b.rows), 0, b.rows - 1);
        ++counts[k][static_cast<std::size_t>(row) * static_cast<std::size_t>(b.columns) +
                    static_cast<std::size_t>(column)];
      }
  });
  for (const std::vector<std::vector<std::uint32_t>>& counts : parts)
    for (std::size_t k = 0; k < panels.size(); ++k)
      for (std::size_t j = 0; j < counts[k].size(); ++j) panels[k]->bins.counts[j] += counts[k][j];
  // One shading for every panel: the darkest square holds the most of any.
  std::uint32_t most = 0;
  for (Panel* p : panels) most = std::max(most, *std::max_element(p->bins.counts.begin(), p->bins.counts.end()));
  for (Panel* p : panels) p->bins.most = most;
}

}  // namespace

// The kind must be among the panels, as the six placed by LayOutFigure are; for a missing one this
// would dereference the end iterator.
const Panel& FigureLayout::panel(PanelKind kind) const {
  return *std::find_if(panels.begin(), panels.end(), [&](const Panel& p) { return p.kind == kind; });
}

std::vector<std::size_t> ShownRanks(std::size_t n) {
  std::vector<std::size_t> ranks;
  if (n <= MostPointsDrawn) {
    for (std::size_t i = 0; i < n; ++i) ranks.push_back(i);
    return ranks;
  }
  // For n = 10000, if that is above the limit, the step is 9999 / 1999, about 5, so the spaced
  // ranks run 0, 5, 10 and on to 9999 at k = 1999. The first and last 50 are added in full,
  // because the tails of a probability plot have the fewest points.
  constexpr std::size_t Spaced = 2000, Extremes = 50;
  for (std::size_t i = 0; i < Extremes; ++i) ranks.push_back(i);
  for (std::size_t k = 0; k < Spaced; ++k)
    ranks.push_back(static_cast<std::size_t>(
        std::llround(static_cast<double>(k) * static_cast<double>(n - 1) / static_cast<double>(Spaced - 1))));
  for (std::size_t i = n - Extremes; i < n; ++i) ranks.push_back(i);
  // Ranks picked both ways, such as 0 and n - 1, occur twice. std::unique removes only equal
  // neighbours, hence the sort before it.
  std::sort(ranks.begin(), ranks.end());
  ranks.erase(std::unique(ranks.begin(), ranks.end()), ranks.end());
  return ranks;
}

FigureLayout LayOutFigure(const ErrscopeFigureRequest& request, const TextMeasure& measure) {
  const FigureData data(request);
  FigureLayout layout;
  layout.width = request.width, layout.height = request.height;
  const double scale = std::min(request.width / 1200.0, request.height / 900.0);
  const Fonts f = FontsFor(scale);
  layout.lineScale = std::max(scale, 0.6);
  layout.binned = request.n > MostPointsDrawn;
  layout.ranks = ShownRanks(request.n);
  layout.markerRadius = layout.lineScale * (request.n <= 200 ? 3.0 : request.n <= 1000 ? 2.2 : 1.5);

  const double bottom = CentredLines(layout.title,
                                     FitText({ValidUtf8(request.title ? request.title : "")}, request.width - 2 * f.pad,
                                             2, f.heading, f.floor, true, measure),
                                     true, request.width / 2.0, f.pad, measure);
  const Grid grid = GridFor(request.width, request.height - bottom);
  const double cellW = request.width / static_cast<double>(grid.columns);
  const double cellH = (request.height - bottom) / grid.rows;
  const DataRanges ranges = RangesOf(data, request.threads);
  const std::vector<PanelKind> order = OrderFor(grid);
  std::vector<Panel*> binned;
  layout.panels.resize(order.size());
  for (std::size_t k = 0; k < order.size(); ++k) {
    Panel& p = layout.panels[k];
    p.kind = order[k];
    const int column = static_cast<int>(k) % grid.columns, row = static_cast<int>(k) / grid.columns;
    p.cell = {column * cellW, bottom + row * cellH, cellW, cellH};
    if (p.kind == PanelKind::Key) {
      // The key takes its own cell and the next: beside it, or below it in a single column.
      if (grid.columns > 1)
        p.cell.width *= 2;
      else
        p.cell.height *= 2;
      continue;
    }
    PanelPlan plan = PlanFor(p.kind, request, data, ranges);
    p.source = plan.source;
    p.lines = std::move(plan.lines);
    LayOutPlot(p, plan, f, measure);
    if (layout.binned && !data.ranked(p.source)) binned.push_back(&p);
  }
  if (!binned.empty()) CountBins(binned, data, std::max(3.0, 4 * layout.lineScale), request.threads);
  Panel& key = layout.panels.back();
  LayOutKey(key, KeyTexts(request, layout, binned.empty() ? 0 : binned.front()->bins.most), f, measure);
  return layout;
}

// The pointers lead into the layout, so they hold only while it lives and its vectors are left
// unchanged.
std::vector<const TextItem*> AllText(const FigureLayout& layout) {
  std::vector<const TextItem*> all;
  for (const TextItem& t : layout.title) all.push_back(&t);
  for (const Panel& p : layout.panels) {
    for (const TextItem& t : p.title) all.push_back(&t);
    for (const TextItem& t : p.labels) all.push_back(&t);
    for (const KeyEntry& e : p.key)
      for (const TextItem& t : e.text) all.push_back(&t);
  }
  return all;
}

}  // namespace errscope
