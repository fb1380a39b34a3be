#include "stats/paired_points.h"

#include "core/contract.h"
#include "stats/parallel_sort.h"
#include "stats/total_order_sort.h"

namespace errscope {

template <typename T>
PairedPoints SortedPairs(std::span<const T> standard, std::span<const T> tested, const ParallelFor& parallel) {
  ERRSCOPE_EXPECTS(standard.size() == tested.size());
  PairedPoints points(standard.size());
  // Read straight from the two series into their places: + 0.0 turns −0
  // into +0 and leaves every other value as it is; the standard's key in
  // the total order leads the order of (x, y).
  BucketSortInto(
      points.size(),
      [&](std::size_t i) {
        return SlopePoint{static_cast<double>(standard[i]) + 0.0, static_cast<double>(tested[i]) + 0.0};
      },
      std::span<SlopePoint>(points), [](const SlopePoint& p) { return TotalOrderKey(p.x); }, PointLess{}, parallel);
  return points;
}

PairedPoints SortedScaledPairs(std::span<const double> standard, std::span<const double> tested, int decimals,
                               const ParallelFor& parallel) {
  ERRSCOPE_EXPECTS(standard.size() == tested.size());
  const double unit = PowerOfTen(decimals);
  PairedPoints points(standard.size());
  BucketSortInto(
      points.size(),
      [&](std::size_t i) { return SlopePoint{ScaledWhole(standard[i], unit), ScaledWhole(tested[i], unit)}; },
      std::span<SlopePoint>(points), [](const SlopePoint& p) { return TotalOrderKey(p.x); }, PointLess{}, parallel);
  return points;
}

template PairedPoints SortedPairs<float>(std::span<const float>, std::span<const float>, const ParallelFor&);
template PairedPoints SortedPairs<double>(std::span<const double>, std::span<const double>, const ParallelFor&);

}  // namespace errscope
