#pragma once
// The moments of the pairs' levels and differences: each pair's level (the
// standard, or the mean of both) and its difference tested − standard, both
// stored in T as every measure regresses on them, in the pairs' order.  The
// proportional bias, the limits of agreement by level and, on the absolute
// scale, the limits of agreement all begin with these sums, so a caller that
// computes several of them passes over the pairs once.  Every sum of a
// PairedMoments is carried on its own, so its differences' part holds the
// very bits of the moments of the differences alone.
#include <span>

#include "core/parallel_for.h"
#include "stats/exact_slope.h"
#include "stats/paired_moments.h"
#include "stats/paired_points.h"
#include "stats/scaled_differences.h"

namespace errscope {

// Level as x, difference as y; for no pairs, empty moments (n = 0).
template <typename T>
PairedMoments LevelDifferenceMoments(std::span<const SlopePoint> sortedPairs, DifferenceReference reference,
                                     PointScale scale, const ParallelFor& parallel = {}) {
  if (sortedPairs.empty()) return {};
  const auto level = [&](std::size_t i) { return Ext{StoredLevelOf<T>(sortedPairs[i], reference, scale)}; };
  const auto difference = [&](std::size_t i) { return Ext{DifferenceOf<T>(sortedPairs[i], scale)}; };
  return PairedMomentsOf(sortedPairs.size(), level, difference, parallel);
}

}  // namespace errscope
