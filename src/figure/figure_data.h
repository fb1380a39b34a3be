#pragma once
// The request's data as the figure reads them: each array as doubles,
// whether it holds float or double values, and every plotted value derived
// on the fly from the analysis's own arrays, never copied per observation.
#include <cstddef>
#include <vector>

#include "figure/figure_api.h"

namespace errscope {

class ValueArray {
 public:
  ValueArray(const void* data, int valueBytes) : data_(data), single_(valueBytes == 4) {}
  double operator[](std::size_t i) const {
    return single_ ? static_cast<const float*>(data_)[i] : static_cast<const double*>(data_)[i];
  }

 private:
  const void* data_;
  bool single_;
};

// What a panel plots: the observations (the standard on x), or the ranks of
// a sorted series (the normal score on x).
enum class PointSource { AbsoluteDifference, PercentDifference, Tested, AbsoluteRanks, PercentRanks };

struct Point {
  double x = 0, y = 0;
};

class FigureData {
 public:
  explicit FigureData(const ErrscopeFigureRequest& request)
      : n(request.n),
        standard_(request.standard, request.valueBytes),
        tested_(request.tested, request.valueBytes),
        scores_(request.scores, request.valueBytes),
        absoluteSorted_(request.absolute.sorted, request.valueBytes),
        percentSorted_(request.percent.sorted, request.valueBytes) {}

  const std::size_t n;

  // Observation i of a scatter panel: d = tested − standard, in units or in
  // percent of the standard, or the tested value, against the standard.
  Point observation(PointSource source, std::size_t i) const {
    const double s = standard_[i], t = tested_[i];
    switch (source) {
      case PointSource::AbsoluteDifference: return {s, t - s};
      case PointSource::PercentDifference: return {s, (t - s) / s * 100};
      default: return {s, t};
    }
  }

  // Rank i of a probability plot.  The series holds the errors standard −
  // tested ascending; each is negated, and so is its normal score (the scores
  // are symmetric about 0), so the plot shows d = tested − standard and its
  // correlation is the series' own.
  Point rank(PointSource source, std::size_t i) const {
    const ValueArray& sorted = source == PointSource::AbsoluteRanks ? absoluteSorted_ : percentSorted_;
    return {-scores_[i], -sorted[i]};
  }

  bool ranked(PointSource source) const {
    return source == PointSource::AbsoluteRanks || source == PointSource::PercentRanks;
  }

 private:
  ValueArray standard_, tested_, scores_, absoluteSorted_, percentSorted_;
};

// Beyond this many observations the scatter panels are drawn as shaded 2-D
// bins and the probability plots through evenly spaced ranks.
inline constexpr std::size_t MostPointsDrawn = 5000;

// The ranks a probability plot shows: all of them up to MostPointsDrawn,
// else 2,000 evenly spaced from the first to the last and the 50 lowest and
// 50 highest, ascending.
std::vector<std::size_t> ShownRanks(std::size_t n);

}  // namespace errscope
