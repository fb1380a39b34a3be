#include "stats/distribution_free.h"

#include <array>
#include <cmath>
#include <stdexcept>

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

// Leave-one-out sums for the left-out positions first .. first + Lanes − 1.
// Each is accumulated afresh over all the other values in index order,
// exactly as AccumulateSums does it; running Lanes passes in one sweep only
// lets their independent additions overlap in the floating-point unit (the
// sums are kept in separate arrays so that they stay in registers).
template <std::size_t Lanes>
std::array<SeriesSums, Lanes> LeaveOneOutSums(std::span<const float> values, std::size_t first) {
  std::array<float, Lanes> sum{}, sumOfSquares{};
  for (std::size_t i = 0; i < values.size(); ++i)
    for (std::size_t k = 0; k < Lanes; ++k)
      if (i != first + k) SeriesSums::add(sum[k], sumOfSquares[k], values[i]);
  std::array<SeriesSums, Lanes> sums;
  for (std::size_t k = 0; k < Lanes; ++k) sums[k] = {sum[k], sumOfSquares[k]};
  return sums;
}

// Mean of the pseudo-values n·s − (n − 1)·s(j), s(j) the standard deviation
// without the j-th value, summed for j = 1..n in order.
float JackknifeStdDev(std::span<const float> errors, float wholeStdDev, const JackknifeProgress& progress) {
  constexpr std::size_t Lanes = 4;
  const Ext n = static_cast<Ext>(errors.size());
  float total = 0;
  const auto addPseudoValue = [&](SeriesSums leftOutSums, std::size_t j) {
    const float leftOut = SampleStdDev(leftOutSums, n - 1);
    total = store(Ext{total} + (n * wholeStdDev - (n - 1) * leftOut));
    if (progress) progress(static_cast<int>(j + 1));
  };
  std::size_t j = 0;
  for (; j + Lanes <= errors.size(); j += Lanes) {
    const std::array<SeriesSums, Lanes> block = LeaveOneOutSums<Lanes>(errors, j);
    for (std::size_t k = 0; k < Lanes; ++k) addPseudoValue(block[k], j + k);
  }
  for (; j < errors.size(); ++j) addPseudoValue(AccumulateSums(errors, j), j);
  // For values all but equal the rounded pseudo-values can sum to slightly
  // below zero; a standard deviation is never negative.
  const float stdDev = store(divide(total, n));
  return stdDev < 0 ? 0.0f : stdDev;
}

}  // namespace

float TrimCount(Ext n) {
  const float trim = store(std::floor(n * Ext{0.1f} + 0.5L));
  return trim == 0 ? 1.0f : trim;
}

AccuracyMeasures DistributionFreeAccuracyMeasures(std::span<const float> sortedErrors, float t,
                                                  const JackknifeProgress& progress) {
  if (sortedErrors.size() < 3) throw std::invalid_argument("distribution-free measures need at least 3 errors");
  const Ext n = static_cast<Ext>(sortedErrors.size());
  const auto trim = static_cast<std::size_t>(TrimCount(n));
  const float bias = TrimmedMean(sortedErrors, trim);
  const float wholeStdDev = SampleStdDev(AccumulateSums(sortedErrors), n);
  const float stdDev = JackknifeStdDev(sortedErrors, wholeStdDev, progress);
  return WithHalfWidths(bias, stdDev, t, n);
}

}  // namespace errscope
