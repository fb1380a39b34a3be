/*
 * The constructor draws n pairs once and derives the two sorted difference series and the scores
 * from them; request() then wraps these arrays in a figure request without copying them. The
 * series constants and the bias, regression and critical values in that request are fixed numbers,
 * not computed from the pairs, so they need not fit the drawn data.
 */
#pragma once
// A figure request over made-up data, for the figure's own tests: standards
// spread over 10..100, tested values reading `offset` high with a spread that
// grows with the standard, the error series sorted and Blom's normal scores
// (Boost.Math's normal quantile, symmetric about 0).
#include <algorithm>
#include <boost/math/distributions/normal.hpp>
#include <random>
#include <string>
#include <vector>

#include "figure/figure_api.h"

namespace errscope::testing {

struct SyntheticFigure {
  std::vector<double> standard, tested, absoluteSorted, percentSorted, scores;
  std::string title = "synthetic.dat: t tested against the standard s, n = 100 (double precision)";
  std::string standardName = "s", testedName = "t", verdict = "normal", level = ".05";

  SyntheticFigure(std::size_t n, double offset, unsigned seed = 1) {
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> uniform(10, 100);
    std::normal_distribution<double> normal(0, 1);
    for (std::size_t i = 0; i < n; ++i) {
      const double s = uniform(random), t = s + offset + 0.02 * s * normal(random);
      standard.push_back(s);
      tested.push_back(t);
      // The difference is standard minus tested, so a positive offset gives mostly negative
      // values: s = 50 and t = 52 store -2 here and -4 percent below.
      absoluteSorted.push_back(s - t);
      percentSorted.push_back((s - t) / s * 100);
    }
    std::sort(absoluteSorted.begin(), absoluteSorted.end());
    std::sort(percentSorted.begin(), percentSorted.end());
    const boost::math::normal unit;
    const double m = static_cast<double>(n);
    for (std::size_t i = 0; i < n; ++i) {
      const double p = (static_cast<double>(i) + 1 - 0.375) / (m + 0.25);
      // The upper half mirrors the lower one, so the scores pair up with opposite signs. With n =
      // 100, i = 0 has p = 0.625 / 100.25, about 0.0062, and i = 99 takes the negated quantile of
      // that same tail.
      scores.push_back(i < n / 2 ? boost::math::quantile(unit, p) : -boost::math::quantile(unit, 1 - p));
    }
  }

  // The result points into this object's vectors and strings, so keep the object alive and
  // unchanged while the request is in use.
  ErrscopeFigureRequest request(int width = 1200, int height = 900,
                                ErrscopeFigureFormat format = ErrscopeFigureSvg) const {
    ErrscopeFigureRequest r{};
    r.format = format;
    r.width = width, r.height = height;
    r.valueBytes = 8;
    r.n = standard.size();
    r.standard = standard.data(), r.tested = tested.data(), r.scores = scores.data();
    const auto series = [&](const std::vector<double>& sorted, double scale) {
      return ErrscopeFigureSeries{sorted.data(), 1.5 * scale, 2 * scale, 2.5 * scale, 0, 0.99, verdict.c_str()};
    };
    r.absolute = series(absoluteSorted, 1);
    r.percent = series(percentSorted, 3);
    r.proportionalBias = {1, 0.5, 0.01};
    r.deming = {1, 0.2, 1.01};
    r.passingBablok = {1, 0.1, 1.02};
    r.demingRatio = 1;
    r.criticalR = 0.987;
    r.normalityLevel = level.c_str();
    r.title = title.c_str();
    r.standardName = standardName.c_str();
    r.testedName = testedName.c_str();
    return r;
  }
};

}  // namespace errscope::testing
