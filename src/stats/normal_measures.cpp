#include "stats/normal_measures.h"

#include "core/contract.h"
#include "stats/normality_correlation.h"

namespace errscope {

template <typename T>
SeriesSums<T> AccumulateSums(std::span<const T> values, std::size_t skip) {
  SeriesSums<T> sums;
  for (std::size_t i = 0; i < values.size(); ++i)
    if (i != skip) sums.add(values[i]);
  return sums;
}

template <typename T>
T SampleStdDev(SeriesSums<T> sums, Ext count) {
  const T q = StoreAs<T>(sums.sumOfSquares - Divide(Ext{sums.sum} * sums.sum, count));
  if (q < 0) return 0;
  return StoreAs<T>(SquareRoot(Divide(q, count - 1)));
}

template <typename T>
AccuracyMeasures<T> NormalAccuracyMeasures(std::span<const T> errors, T t) {
  ERRSCOPE_EXPECTS(errors.size() >= 2);
  const Ext n = static_cast<Ext>(errors.size());
  const SeriesSums<T> sums = AccumulateSums<T>(errors);
  const T bias = StoreAs<T>(Divide(sums.sum, n));
  // Equal errors have no spread whatever their magnitude; the one-pass
  // difference Q would only show the rounding residue of the sums.
  const T stdDev = AllEqual<T>(errors) ? T(0) : SampleStdDev<T>(sums, n);
  return WithHalfWidths<T>(bias, stdDev, t, n);
}

template SeriesSums<float> AccumulateSums<float>(std::span<const float>, std::size_t);
template SeriesSums<double> AccumulateSums<double>(std::span<const double>, std::size_t);
template float SampleStdDev<float>(SeriesSums<float>, Ext);
template double SampleStdDev<double>(SeriesSums<double>, Ext);
template AccuracyMeasures<float> NormalAccuracyMeasures<float>(std::span<const float>, float);
template AccuracyMeasures<double> NormalAccuracyMeasures<double>(std::span<const double>, double);

}  // namespace errscope
