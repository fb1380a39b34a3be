#include "stats/normal_measures.h"


#include "core/contract.h"
#include "stats/normality_correlation.h"

namespace errscope {

template <typename T>
BasicSeriesSums<T> AccumulateSums(std::span<const std::type_identity_t<T>> values, std::size_t skip) {
  BasicSeriesSums<T> sums;
  for (std::size_t i = 0; i < values.size(); ++i)
    if (i != skip) sums.add(values[i]);
  return sums;
}

template <typename T>
T SampleStdDev(BasicSeriesSums<std::type_identity_t<T>> sums, Ext count) {
  const T q = storeAs<T>(sums.sumOfSquares - divide(Ext{sums.sum} * sums.sum, count));
  if (q < 0) return 0;
  return storeAs<T>(squareRoot(divide(q, count - 1)));
}

template <typename T>
BasicAccuracyMeasures<T> NormalAccuracyMeasures(std::span<const std::type_identity_t<T>> errors,
                                                std::type_identity_t<T> t) {
  ERRSCOPE_EXPECTS(errors.size() >= 2);
  const Ext n = static_cast<Ext>(errors.size());
  const BasicSeriesSums<T> sums = AccumulateSums<T>(errors);
  const T bias = storeAs<T>(divide(sums.sum, n));
  // Equal errors have no spread whatever their magnitude; the one-pass
  // difference Q would only show the rounding residue of the sums.
  const T stdDev = AllEqual<T>(errors) ? T(0) : SampleStdDev<T>(sums, n);
  return WithHalfWidths<T>(bias, stdDev, t, n);
}

#define ERRSCOPE_INSTANTIATE(T)                                                            \
  template BasicSeriesSums<T> AccumulateSums<T>(std::span<const T>, std::size_t);         \
  template T SampleStdDev<T>(BasicSeriesSums<T>, Ext);                                    \
  template BasicAccuracyMeasures<T> NormalAccuracyMeasures<T>(std::span<const T>, T);
ERRSCOPE_INSTANTIATE(float)
ERRSCOPE_INSTANTIATE(double)
#undef ERRSCOPE_INSTANTIATE

SeriesSums AccumulateSums(std::span<const float> values, std::size_t skip) {
  return AccumulateSums<float>(values, skip);
}
float SampleStdDev(SeriesSums sums, Ext count) { return SampleStdDev<float>(sums, count); }
AccuracyMeasures NormalAccuracyMeasures(std::span<const float> errors, float t) {
  return NormalAccuracyMeasures<float>(errors, t);
}

}  // namespace errscope
