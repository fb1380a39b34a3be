#include "stats/normal_measures.h"


#include "core/contract.h"
#include "stats/normality_correlation.h"

namespace errscope {

SeriesSums AccumulateSums(std::span<const float> values, std::size_t skip) {
  SeriesSums sums;
  for (std::size_t i = 0; i < values.size(); ++i)
    if (i != skip) sums.add(values[i]);
  return sums;
}

float SampleStdDev(SeriesSums sums, Ext count) {
  const float q = store(sums.sumOfSquares - divide(Ext{sums.sum} * sums.sum, count));
  if (q < 0) return 0;
  return store(squareRoot(divide(q, count - 1)));
}

AccuracyMeasures NormalAccuracyMeasures(std::span<const float> errors, float t) {
  ERRSCOPE_EXPECTS(errors.size() >= 2);
  const Ext n = static_cast<Ext>(errors.size());
  const SeriesSums sums = AccumulateSums(errors);
  const float bias = store(divide(sums.sum, n));
  // Equal errors have no spread whatever their magnitude; the one-pass
  // difference Q would only show the rounding residue of the sums.
  const float stdDev = AllEqual(errors) ? 0.0f : SampleStdDev(sums, n);
  return WithHalfWidths(bias, stdDev, t, n);
}

}  // namespace errscope
