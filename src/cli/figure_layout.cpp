/*
 * Works out where everything in the figure goes before any drawing: titles and labels, each
 * panel's series, axis ranges and ticks. LayOutFigure fills the four contents first, then cuts the
 * page into two by two cells and has FrameFor derive each frame from its content, so the contents
 * must be complete by then. They hold pointers into the result and the figure data, and both must
 * outlive the layout.
 */
#include "cli/figure_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "analysis/menus.h"

namespace errscope {

namespace {

// Starts inverted, so the first value added sets both ends. A NaN fails both comparisons and
// leaves them as they are.
struct Range {
  double lo = INFINITY, hi = -INFINITY;
  void add(double v) {
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  // 5 % margin each side; a range without width gets one.
  Range padded() const {
    double a = lo, b = hi;
    // NiceTicks takes the logarithm of the width, so it must not be 0. A lone value 5 becomes 4.5
    // to 5.5, then 4.45 to 5.55 with the margin; 0 becomes -1.1 to 1.1.
    if (!(b > a)) {
      const double half = a == 0 ? 1 : std::fabs(a) * 0.1;
      a -= half, b += half;
    }
    const double pad = (b - a) * 0.05;
    return {a - pad, b + pad};
  }
};

// Seven significant digits, as the result screen shows its numbers.
std::string Decimal(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.7g", v);
  return buffer;
}

std::string ProbabilityTitle(const char* which, const SeriesResult& s, const AnalysisResult& r) {
  std::string title = std::string(which) + " errors: ";
  title += s.noSpread ? "no r" : "r = " + Decimal(s.r);
  title += ", critical r (" + std::string(ChosenEntry(NormalityLevelMenu, r.normalityReference).text) +
           ") = " + Decimal(r.criticalR) + ", ";
  return title + std::string(NormalityName(s.normality));
}

PanelFrame FrameFor(const PanelContent& c, double left, double top, double width, double height) {
  PanelFrame f;
  f.left = left, f.top = top, f.width = width, f.height = height;
  Range x, y;
  for (double v : *c.x) x.add(v);
  for (double v : *c.y) y.add(v);
  // The wider of the two bands counts towards the range, so that both pairs of lines fall inside
  // the frame even where no error reaches them.
  if (!c.probabilityPlot) {
    const SeriesResult& s = *c.series;
    const double bias = s.bias;
    const double reach = std::max(s.predictionHalfWidth, s.toleranceHalfWidth);
    y.add(bias - reach);
    y.add(bias + reach);
  }
  const Range xp = x.padded(), yp = y.padded();
  f.xMin = xp.lo, f.xMax = xp.hi, f.yMin = yp.lo, f.yMax = yp.hi;
  // Room above the data for the legend of the bands.
  if (!c.probabilityPlot) f.yMax += (f.yMax - f.yMin) * 0.3;
  // Ticks are taken from the enlarged range, so they also cover the legend's space.
  f.xTicks = NiceTicks(f.xMin, f.xMax, 7);
  f.yTicks = NiceTicks(f.yMin, f.yMax, 7);
  return f;
}

}  // namespace

// Least squares through the means. The series need equal lengths and at least one value, since the
// sums are divided by n. If all x are equal, sxx is 0 and the line runs level at the mean of y.
FittedLine FitLine(const std::vector<double>& x, const std::vector<double>& y) {
  const double n = static_cast<double>(x.size());
  double mx = 0, my = 0;
  for (std::size_t i = 0; i < x.size(); ++i) mx += x[i], my += y[i];
  mx /= n, my /= n;
  double sxy = 0, sxx = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    sxy += (x[i] - mx) * (y[i] - my);
    sxx += (x[i] - mx) * (x[i] - mx);
  }
  const double slope = sxx > 0 ? sxy / sxx : 0;
  return {my - slope * mx, slope};
}

// The step is the first of 1, 2, 2.5, 5 and 10 times a power of ten that reaches the raw spacing.
// For 0 to 10 and a count of 7, raw is 10 / 6 = 1.67 and the power 1, so the step is 2 and the
// ticks are 0, 2, 4, 6, 8 and 10. hi must exceed lo.
std::vector<double> NiceTicks(double lo, double hi, int count) {
  const double raw = (hi - lo) / std::max(count - 1, 1);
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  double step = power;
  for (double m : {1.0, 2.0, 2.5, 5.0, 10.0})
    if (m * power >= raw) {
      step = m * power;
      break;
    }
  std::vector<double> ticks;
  // Repeated adding gathers rounding errors. The slack at hi keeps a last tick that lands just
  // past it, and a sum within the same slack of 0 becomes 0 instead of being labelled as a tiny
  // number.
  for (double t = std::ceil(lo / step) * step; t <= hi + step * 1e-9; t += step)
    ticks.push_back(std::fabs(t) < step * 1e-9 ? 0.0 : t);
  return ticks;
}

FigureLayout LayOutFigure(const AnalysisResult& r, const FigureData& d, FigureSize size) {
  FigureLayout layout;
  layout.size = size;
  // The tighter side decides: 1200 × 900 gives 1, and so does 2400 × 900.
  layout.scale = std::min(size.width / 1200.0, size.height / 900.0);
  layout.title = r.file + ": " + r.tested.name + " tested against the standard " + r.standard.name +
                 ", n = " + std::to_string(r.observations) + " (" + std::string(PrecisionName(r.precision)) +
                 " precision)";
  const std::string difference = r.standard.name + " \u2212 " + r.tested.name;
  const std::string absoluteUnit = "error (" + difference + "), units of " + r.standard.name;
  const std::string percentUnit = "error (" + difference + "), % of " + r.standard.name;

  PanelContent& absProb = layout.content[0];
  absProb = {ProbabilityTitle("Absolute", r.absolute, r), "normal score", "ordered " + absoluteUnit,
             &d.scores, &d.absoluteSorted, true, {}, &r.absolute};
  PanelContent& pctProb = layout.content[1];
  pctProb = {ProbabilityTitle("Percent", r.percent, r), "normal score", "ordered " + percentUnit,
             &d.scores, &d.percentSorted, true, {}, &r.percent};
  // Just the probability panels need a fitted line; the error panels leave fit empty, and
  // DrawPanel does not read it there.
  for (PanelContent* c : {&absProb, &pctProb}) c->fit = FitLine(*c->x, *c->y);
  layout.content[2] = {"Absolute errors against the standard", r.standard.name + " (standard)", absoluteUnit,
                       &d.standard, &d.absoluteErrors, false, {}, &r.absolute};
  layout.content[3] = {"Percent errors against the standard", r.standard.name + " (standard)", percentUnit,
                       &d.standard, &d.percentErrors, false, {}, &r.percent};

  const double s = layout.scale;
  const double titleHeight = 44 * s;
  const double cellW = size.width / 2.0, cellH = (size.height - titleHeight) / 2.0;
  const double marginLeft = 92 * s, marginRight = 24 * s, marginTop = 40 * s, marginBottom = 62 * s;
  for (int k = 0; k < 4; ++k) {
    // Panels run left to right, then down. At 1200 × 900 a cell is 600 × 428, so k = 3 starts at
    // 600 and 472, and its frame at 692 and 512, 484 wide and 326 high.
    const double cellLeft = (k % 2) * cellW, cellTop = titleHeight + (k / 2) * cellH;
    layout.frames[static_cast<std::size_t>(k)] =
        FrameFor(layout.content[static_cast<std::size_t>(k)], cellLeft + marginLeft, cellTop + marginTop,
                 cellW - marginLeft - marginRight, cellH - marginTop - marginBottom);
  }
  return layout;
}

}  // namespace errscope
