#pragma once
// Where the figure puts things: four panels in a 2 × 2 grid, each with its
// data ranges, ticks and the mapping from data to pixels.  Pure geometry, so
// the drawing and its tests share one truth.
#include <array>
#include <string>
#include <vector>

#include "analysis/result.h"
#include "cli/figure_data.h"
#include "cli/figure_size.h"

namespace errscope {

// A straight line y = intercept + slope · x.
struct FittedLine {
  double intercept = 0, slope = 0;
};

// Least squares fit of y on x.
FittedLine FitLine(const std::vector<double>& x, const std::vector<double>& y);

struct PanelFrame {
  double left = 0, top = 0, width = 0, height = 0;  // the plotting area, in pixels
  double xMin = 0, xMax = 1, yMin = 0, yMax = 1;    // the data shown
  std::vector<double> xTicks, yTicks;
  double px(double x) const { return left + (x - xMin) / (xMax - xMin) * width; }
  double py(double y) const { return top + height - (y - yMin) / (yMax - yMin) * height; }
};

struct PanelContent {
  std::string title, xLabel, yLabel;
  const std::vector<double>* x = nullptr;  // the points
  const std::vector<double>* y = nullptr;
  bool probabilityPlot = false;           // a fitted line, else the bias and its bands
  FittedLine fit;
  const SeriesResult* series = nullptr;
};

// Panels in order: normal probability plot of the absolute errors, of the
// percent errors; absolute errors against the standard, percent errors
// against the standard.
struct FigureLayout {
  FigureSize size;
  double scale = 1;  // font and marker scale for this size
  std::string title;
  std::array<PanelContent, 4> content;
  std::array<PanelFrame, 4> frames;
};

FigureLayout LayOutFigure(const AnalysisResult& result, const FigureData& data, FigureSize size);

// About `count` round tick values (1, 2, 2.5 or 5 times a power of ten) covering lo..hi.
std::vector<double> NiceTicks(double lo, double hi, int count);

}  // namespace errscope
