#pragma once
// The differences of a pair (x, y) = (standard, tested) on the scales the
// limits of agreement are computed on, against the level they are compared
// with: the standard, or the mean of both methods (Bland and Altman's choice
// when the standard has an error of its own; Bland and Altman 1999, §3).
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/arith.h"
#include "stats/exact_slope.h"
#include "stats/paired_points.h"

namespace errscope {

// absolute: y − x; percent: 100·(y − x)/level; ratio: the log ratio
// log(y/x), whose limits are reported as ratios (their exponentials).
enum class DifferenceScale { Absolute, Percent, Ratio };
// The level of a pair: its standard x, or the mean (x + y)/2 of both.
enum class DifferenceReference { Standard, Mean };

// The level of a pair in extended precision (the mean of two doubles is
// exact there unless their magnitudes lie more than 2^10 apart).
inline Ext LevelOf(const SlopePoint& p, DifferenceReference reference) {
  return reference == DifferenceReference::Standard ? Ext{p.x} : (Ext{p.x} + Ext{p.y}) / 2;
}

// The level of whole numbers at the scale 10^decimals in T: the standard as
// read, or the exact decimal mean rounded once.
template <typename T>
T ScaledLevelOf(const SlopePoint& p, DifferenceReference reference, int decimals);

// The level stored in T, as every value a measure regresses on.
template <typename T>
T StoredLevelOf(const SlopePoint& p, DifferenceReference reference, PointScale points = {}) {
  return points.scaled() ? ScaledLevelOf<T>(p, reference, points.decimals) : StoreAs<T>(LevelOf(p, reference));
}

// The pair's difference on `scale`, rounded once to T; none where it is not
// defined: a level of 0 for percent differences, a standard or tested value
// that is not positive for a ratio.  The log ratio is log1p((y − x)/x), so
// that a ratio near 1 keeps its digits.  At a scale (the decimals written)
// the absolute and percent differences are the exact decimal ones rounded
// once, the log ratio that of the exact decimal quotient.
template <typename T>
std::optional<T> ScaledDifference(const SlopePoint& p, DifferenceScale scale, DifferenceReference reference,
                                  PointScale points = {});

// The defined differences of the pairs on `scale`, in the pairs' order.
template <typename T>
std::vector<T> ScaledDifferences(std::span<const SlopePoint> pairs, DifferenceScale scale,
                                 DifferenceReference reference, PointScale points = {});

}  // namespace errscope
