#pragma once
// The request's data as the figure reads them: each array as doubles,
// whether it holds float or double values, and every plotted value derived
// on the fly from the analysis's own arrays, never copied per observation.
#include <algorithm>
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
enum class PointSource { AbsoluteDifference, PercentDifference, Tested, AbsoluteRanks, PercentRanks, Mountain };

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
        percentSorted_(request.percent.sorted, request.valueBytes),
        againstMean_(request.againstMean != 0) {}

  const std::size_t n;

  // Observation i of a scatter panel: d = tested − standard, in units or in
  // percent of the level, against the level (the standard, or the mean of
  // both), or the tested value against the standard.
  Point observation(PointSource source, std::size_t i) const {
    const double s = standard_[i], t = tested_[i], level = againstMean_ ? (s + t) / 2 : s;
    switch (source) {
      case PointSource::AbsoluteDifference: return {level, t - s};
      case PointSource::PercentDifference: return {level, (t - s) / level * 100};
      default: return {s, t};
    }
  }

  // Rank i of a probability plot.  The series holds the errors standard −
  // tested ascending; each is negated, and so is its normal score (the scores
  // are symmetric about 0), so the plot shows d = tested − standard and its
  // correlation is the series' own.
  //
  // Rank i of the mountain plot (Krouwer and Monti 1995): the differences d
  // ascending, each at its percentile 100·(i + 1)/(n + 1) folded at 50 (the
  // folded empirical distribution), so the curve peaks at the median and its
  // tails fall to the extremes.
  Point rank(PointSource source, std::size_t i) const {
    if (source == PointSource::Mountain) {
      const double percentile = 100.0 * static_cast<double>(i + 1) / static_cast<double>(n + 1);
      return {-absoluteSorted_[n - 1 - i], std::min(percentile, 100 - percentile)};
    }
    const ValueArray& sorted = source == PointSource::AbsoluteRanks ? absoluteSorted_ : percentSorted_;
    return {-scores_[i], -sorted[i]};
  }

  bool ranked(PointSource source) const {
    return source == PointSource::AbsoluteRanks || source == PointSource::PercentRanks ||
           source == PointSource::Mountain;
  }
  bool againstMean() const { return againstMean_; }

 private:
  ValueArray standard_, tested_, scores_, absoluteSorted_, percentSorted_;
  bool againstMean_;
};

// Beyond this many observations the scatter panels are drawn as shaded 2-D
// bins and the probability plots through evenly spaced ranks.
inline constexpr std::size_t MostPointsDrawn = 5000;

// The ranks a probability plot shows: all of them up to MostPointsDrawn,
// else 2,000 evenly spaced from the first to the last and the 50 lowest and
// 50 highest, ascending.
std::vector<std::size_t> ShownRanks(std::size_t n);

}  // namespace errscope
