#include "stats/distribution_free.h"

#include <cmath>

#include "core/contract.h"

namespace errscope {

namespace {

template <typename T>
T TrimmedMean(std::span<const T> sorted, std::size_t trim) {
  T sum = 0, kept = 0;
  for (std::size_t i = trim; i < sorted.size() - trim; ++i) {
    sum = StoreAs<T>(Ext{sum} + sorted[i]);
    kept = StoreAs<T>(Ext{kept} + 1);
  }
  return StoreAs<T>(Divide(sum, kept));
}

}  // namespace

float TrimCount(Ext n) {
  const float trim = Store(std::floor(n * Ext{0.1f} + 0.5L));
  return trim == 0 ? 1.0f : trim;
}

template <typename T>
AccuracyMeasures<T> DistributionFreeAccuracyMeasures(std::span<const T> sortedErrors, T t,
                                                     const JackknifeProgress& progress, const ParallelFor& parallel) {
  ERRSCOPE_EXPECTS(sortedErrors.size() >= 3);
  const Ext n = static_cast<Ext>(sortedErrors.size());
  const auto trim = static_cast<std::size_t>(TrimCount(n));
  const T bias = TrimmedMean<T>(sortedErrors, trim);
  const T stdDev = Jackknife<T>(sortedErrors, progress, FastestJackknifeMethod<T>(), {}, parallel).stdDev;
  return WithHalfWidths<T>(bias, stdDev, t, n);
}

template AccuracyMeasures<float> DistributionFreeAccuracyMeasures<float>(std::span<const float>, float,
                                                                          const JackknifeProgress&,
                                                                          const ParallelFor&);
template AccuracyMeasures<double> DistributionFreeAccuracyMeasures<double>(std::span<const double>, double,
                                                                            const JackknifeProgress&,
                                                                            const ParallelFor&);

}  // namespace errscope
