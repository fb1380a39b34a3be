#include "stats/scaled_differences.h"

#include <cmath>

namespace errscope {

template <typename T>
std::optional<T> ScaledDifference(const SlopePoint& p, DifferenceScale scale, DifferenceReference reference) {
  const Ext difference = Ext{p.y} - Ext{p.x};
  switch (scale) {
    case DifferenceScale::Absolute: return StoreAs<T>(difference);
    case DifferenceScale::Percent: {
      const Ext level = LevelOf(p, reference);
      if (level == 0) return std::nullopt;
      return StoreAs<T>(100 * difference / level);
    }
    case DifferenceScale::Ratio: break;
  }
  if (!(p.x > 0 && p.y > 0)) return std::nullopt;
  return StoreAs<T>(std::log1p(difference / Ext{p.x}));
}

template <typename T>
std::vector<T> ScaledDifferences(std::span<const SlopePoint> pairs, DifferenceScale scale,
                                 DifferenceReference reference) {
  std::vector<T> values;
  values.reserve(pairs.size());
  for (const SlopePoint& p : pairs)
    if (const std::optional<T> d = ScaledDifference<T>(p, scale, reference)) values.push_back(*d);
  return values;
}

template std::optional<float> ScaledDifference<float>(const SlopePoint&, DifferenceScale, DifferenceReference);
template std::optional<double> ScaledDifference<double>(const SlopePoint&, DifferenceScale, DifferenceReference);
template std::vector<float> ScaledDifferences<float>(std::span<const SlopePoint>, DifferenceScale,
                                                     DifferenceReference);
template std::vector<double> ScaledDifferences<double>(std::span<const SlopePoint>, DifferenceScale,
                                                       DifferenceReference);

}  // namespace errscope
