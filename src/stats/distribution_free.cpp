#include "stats/distribution_free.h"
#include "core/contract.h"

#include <cmath>

namespace errscope {

namespace {

float TrimmedMean(std::span<const float> sorted, std::size_t trim) {
  float sum = 0, kept = 0;
  for (std::size_t i = trim; i < sorted.size() - trim; ++i) {
    sum = store(Ext{sum} + sorted[i]);
    kept = store(Ext{kept} + 1);
  }
  return store(divide(sum, kept));
}

}  // namespace

float TrimCount(Ext n) {
  const float trim = store(std::floor(n * Ext{0.1f} + 0.5L));
  return trim == 0 ? 1.0f : trim;
}

AccuracyMeasures DistributionFreeAccuracyMeasures(std::span<const float> sortedErrors, float t,
                                                  const JackknifeProgress& progress) {
  ERRSCOPE_EXPECTS(sortedErrors.size() >= 3);
  const Ext n = static_cast<Ext>(sortedErrors.size());
  const auto trim = static_cast<std::size_t>(TrimCount(n));
  const float bias = TrimmedMean(sortedErrors, trim);
  const float stdDev = Jackknife(sortedErrors, progress).stdDev;
  return WithHalfWidths(bias, stdDev, t, n);
}

}  // namespace errscope
