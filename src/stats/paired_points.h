#pragma once
// The pairs (standard, tested) of the agreement measures, held once: the
// points (x, y) = (standard, tested) as doubles (a float exactly), sorted by
// x, then y, a −0 read as +0 (the same measurement).  Points that are
// equal in that order have the same bits, so the order is unique: every
// measure computed over it is the same, to the bit, whatever the order of
// the rows in the file.
//
// The points are the values themselves, or the decimals written as whole
// numbers at a common scale (stats/decimal_values.h): every comparison of the
// kernels is then exact on the decimals (ties, slopes of −1, the order of
// slopes and intercepts), and the measures that have units read each point
// through its scale: ValueOf and DifferenceOf.
#include <span>
#include <vector>

#include "core/arith.h"
#include "core/parallel_for.h"
#include "core/uninitialised_allocator.h"
#include "stats/decimal_values.h"
#include "stats/exact_slope.h"

namespace errscope {

using PairedPoints = std::vector<SlopePoint, UninitialisedAllocator<SlopePoint>>;

// The pairs at the same index of standard and tested (finite values),
// sorted on `parallel`.
template <typename T>
PairedPoints SortedPairs(std::span<const T> standard, std::span<const T> tested, const ParallelFor& parallel = {});

// What the points' coordinates are: the values themselves (floats or doubles
// held exactly as doubles), or whole numbers at the scale 10^decimals.
struct PointScale {
  int decimals = -1;  // −1: the values themselves
  bool scaled() const { return decimals >= 0; }
};

// The pairs of the whole numbers at the scale 10^decimals of values that
// the scale holds (FirstUnscaled finds none), sorted as SortedPairs sorts.
PairedPoints SortedScaledPairs(std::span<const double> standard, std::span<const double> tested, int decimals,
                               const ParallelFor& parallel = {});

// A coordinate as the value in T it stands for: itself, or the whole number
// over the scale correctly rounded to T (the value as read from its text).
template <typename T>
T ValueOf(double coordinate, PointScale scale) {
  return scale.scaled() ? NearestOfScaled<T>(coordinate, scale.decimals) : static_cast<T>(coordinate);
}

// The difference tested − standard of a pair, stored in T as the error
// series are: of the values, or the exact decimal difference rounded once.
template <typename T>
T DifferenceOf(const SlopePoint& p, PointScale scale) {
  return scale.scaled() ? NearestOfScaled<T>(p.y - p.x, scale.decimals) : StoreAs<T>(Ext{p.y} - Ext{p.x});
}

struct PointLess {
  bool operator()(const SlopePoint& a, const SlopePoint& b) const { return a.x < b.x || (a.x == b.x && a.y < b.y); }
};

}  // namespace errscope
