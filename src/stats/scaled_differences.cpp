#include "stats/scaled_differences.h"

#include <cmath>
#include <cstdint>

#include "stats/rounded_quotient.h"

namespace errscope {
namespace {

WideWhole Magnitude(std::int64_t v) { return static_cast<WideWhole>(v < 0 ? -v : v); }

// numerator/denominator of whole numbers correctly rounded to T, the
// denominator not 0.
template <typename T>
T QuotientOfWholes(std::int64_t numerator, std::int64_t denominator) {
  return RoundedQuotient<T>(Magnitude(numerator), Magnitude(denominator), (numerator < 0) != (denominator < 0));
}

std::int64_t WholeOf(double scaled) { return static_cast<std::int64_t>(scaled); }

}  // namespace

template <typename T>
T ScaledLevelOf(const SlopePoint& p, DifferenceReference reference, int decimals) {
  if (reference == DifferenceReference::Standard) return NearestOfScaled<T>(p.x, decimals);
  // (X + Y)/(2·10^k): X + Y below 2^51, 2·10^22 below 2^75.
  WideWhole denominator = 2;
  for (int k = 0; k < decimals; ++k) denominator *= 10;
  const std::int64_t sum = WholeOf(p.x) + WholeOf(p.y);
  return RoundedQuotient<T>(Magnitude(sum), denominator, sum < 0);
}

template <typename T>
std::optional<T> ScaledDifference(const SlopePoint& p, DifferenceScale scale, DifferenceReference reference,
                                  PointScale points) {
  if (scale == DifferenceScale::Absolute) return DifferenceOf<T>(p, points);
  if (points.scaled() && scale == DifferenceScale::Percent) {
    // 100·(Y − X)/X, or 200·(Y − X)/(X + Y): the scale cancels.
    const std::int64_t x = WholeOf(p.x), y = WholeOf(p.y);
    const bool ofStandard = reference == DifferenceReference::Standard;
    const std::int64_t level = ofStandard ? x : x + y;
    if (level == 0) return std::nullopt;
    return QuotientOfWholes<T>((ofStandard ? 100 : 200) * (y - x), level);
  }
  const Ext difference = Ext{p.y} - Ext{p.x};  // exact at a scale
  if (scale == DifferenceScale::Percent) {
    const Ext level = LevelOf(p, reference);
    if (level == 0) return std::nullopt;
    return StoreAs<T>(100 * difference / level);
  }
  if (!(p.x > 0 && p.y > 0)) return std::nullopt;
  return StoreAs<T>(std::log1p(difference / Ext{p.x}));
}

template <typename T>
std::vector<T> ScaledDifferences(std::span<const SlopePoint> pairs, DifferenceScale scale,
                                 DifferenceReference reference, PointScale points) {
  std::vector<T> values;
  values.reserve(pairs.size());
  for (const SlopePoint& p : pairs)
    if (const std::optional<T> d = ScaledDifference<T>(p, scale, reference, points)) values.push_back(*d);
  return values;
}

template float ScaledLevelOf<float>(const SlopePoint&, DifferenceReference, int);
template double ScaledLevelOf<double>(const SlopePoint&, DifferenceReference, int);
template std::optional<float> ScaledDifference<float>(const SlopePoint&, DifferenceScale, DifferenceReference,
                                                      PointScale);
template std::optional<double> ScaledDifference<double>(const SlopePoint&, DifferenceScale, DifferenceReference,
                                                        PointScale);
template std::vector<float> ScaledDifferences<float>(std::span<const SlopePoint>, DifferenceScale,
                                                     DifferenceReference, PointScale);
template std::vector<double> ScaledDifferences<double>(std::span<const SlopePoint>, DifferenceScale,
                                                       DifferenceReference, PointScale);

}  // namespace errscope
