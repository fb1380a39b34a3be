#pragma once
// The figure's colours and line styles, one per kind of mark, so that a
// reader (and a test) tells every line apart by its colour.
#include "figure/figure_layout.h"

namespace errscope {

struct Colour {
  double r, g, b;
};

inline constexpr Colour InkColour{0.15, 0.15, 0.15};
inline constexpr Colour GridColour{0.88, 0.88, 0.88};
inline constexpr Colour PointColour{0.122, 0.467, 0.706};  // the observations, and nothing else

struct LineLook {
  Colour colour;
  double width;      // at a line scale of 1
  double dashes[4];  // on, off, on, off; zeros: solid
};

constexpr LineLook LookOf(LineStyle style) {
  switch (style) {
    case LineStyle::Bias: return {{0, 0, 0}, 1.6, {0, 0, 0, 0}};
    case LineStyle::Prediction: return {{0.17, 0.63, 0.17}, 1.6, {7, 4, 7, 4}};
    case LineStyle::Tolerance: return {{0.84, 0.15, 0.16}, 1.6, {2.5, 2.5, 2.5, 2.5}};
    case LineStyle::ProportionalBias: return {{0.58, 0.40, 0.74}, 1.8, {9, 3, 2, 3}};
    case LineStyle::LeastSquares: return {{0.85, 0.37, 0.01}, 1.8, {0, 0, 0, 0}};
    case LineStyle::Identity: return {{0.5, 0.5, 0.5}, 1.3, {0, 0, 0, 0}};
    case LineStyle::Deming: return {{0.0, 0.55, 0.55}, 1.8, {0, 0, 0, 0}};
    case LineStyle::PassingBablok: return {{0.55, 0.34, 0.29}, 1.8, {6, 3, 6, 3}};
    case LineStyle::LimitsOfAgreement: return {{0.89, 0.47, 0.76}, 2.0, {10, 3, 10, 3}};
    case LineStyle::LimitsByLevel: return {{0.74, 0.74, 0.13}, 1.8, {4, 2, 1, 2}};
    case LineStyle::Mountain: return {{0.09, 0.75, 0.81}, 1.8, {0, 0, 0, 0}};
  }
  return {{0, 0, 0}, 1, {0, 0, 0, 0}};
}

// The shades of the bins: level 1 (fewest) to BinLevels (most), the point
// colour blended with white (the darkest a shade lighter than the points).
inline constexpr int BinLevels = 8;
constexpr Colour BinColour(int level) {
  const double a = 0.16 + 0.76 * level / BinLevels;
  return {1 - a + a * PointColour.r, 1 - a + a * PointColour.g, 1 - a + a * PointColour.b};
}

}  // namespace errscope
