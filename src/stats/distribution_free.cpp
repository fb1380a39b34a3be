#include "stats/distribution_free.h"
#include "core/contract.h"

#include <cmath>
#include <type_traits>

namespace errscope {

namespace {

template <typename T>
T TrimmedMean(std::span<const T> sorted, std::size_t trim) {
  T sum = 0, kept = 0;
  for (std::size_t i = trim; i < sorted.size() - trim; ++i) {
    sum = storeAs<T>(Ext{sum} + sorted[i]);
    kept = storeAs<T>(Ext{kept} + 1);
  }
  return storeAs<T>(divide(sum, kept));
}

}  // namespace

float TrimCount(Ext n) {
  const float trim = store(std::floor(n * Ext{0.1f} + 0.5L));
  return trim == 0 ? 1.0f : trim;
}

template <typename T>
BasicAccuracyMeasures<T> DistributionFreeAccuracyMeasures(std::span<const std::type_identity_t<T>> sortedErrors,
                                                          std::type_identity_t<T> t,
                                                          const JackknifeProgress& progress) {
  ERRSCOPE_EXPECTS(sortedErrors.size() >= 3);
  const Ext n = static_cast<Ext>(sortedErrors.size());
  const auto trim = static_cast<std::size_t>(TrimCount(n));
  const T bias = TrimmedMean<T>(sortedErrors, trim);
  T stdDev;
  if constexpr (std::is_same_v<T, float>)
    stdDev = Jackknife(sortedErrors, progress).stdDev;  // the fast passes, with the literal passes' bits
  else
    stdDev = PlainJackknife<T>(sortedErrors, progress).stdDev;
  return WithHalfWidths<T>(bias, stdDev, t, n);
}

template BasicAccuracyMeasures<float> DistributionFreeAccuracyMeasures<float>(std::span<const float>, float,
                                                                               const JackknifeProgress&);
template BasicAccuracyMeasures<double> DistributionFreeAccuracyMeasures<double>(std::span<const double>, double,
                                                                                 const JackknifeProgress&);

AccuracyMeasures DistributionFreeAccuracyMeasures(std::span<const float> sortedErrors, float t,
                                                  const JackknifeProgress& progress) {
  return DistributionFreeAccuracyMeasures<float>(sortedErrors, t, progress);
}

}  // namespace errscope
