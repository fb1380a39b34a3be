#include "normal_measures.h"

#include <stdexcept>

#include "driver/analysis_state.h"
#include "t_quantile.h"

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

AccuracyMeasures WithHalfWidths(float bias, float stdDev, float t, Ext n) {
  AccuracyMeasures m;
  m.bias = bias;
  m.stdDev = stdDev;
  m.tValue = t;
  m.confidenceHalfWidth = store(divide(Ext{stdDev} * t, squareRoot(n)));
  m.predictionHalfWidth = store(Ext{stdDev} * t * squareRoot(divide(1, n) + 1));
  return m;
}

AccuracyMeasures NormalAccuracyMeasures(std::span<const float> errors, float p, float nu) {
  if (errors.size() < 2) throw std::invalid_argument("normal-theory measures need at least 2 errors");
  const Ext n = static_cast<Ext>(errors.size());
  const SeriesSums sums = AccumulateSums(errors);
  const float bias = store(divide(sums.sum, n));
  const float stdDev = SampleStdDev(sums, n);
  return WithHalfWidths(bias, stdDev, StudentTQuantile(p, nu), n);
}

void StoreSeriesResults(AnalysisState& state, const AccuracyMeasures& measures) {
  state.TValue = measures.tValue;
  state.SeriesBias = measures.bias;
  state.SeriesStdDev = measures.stdDev;
  state.SeriesConfidenceHalfWidth = measures.confidenceHalfWidth;
  state.SeriesPredictionHalfWidth = measures.predictionHalfWidth;
}

void ComputeNormalMeasures(AnalysisState& state) {
  StoreSeriesResults(state, NormalAccuracyMeasures(state.WorkErrors.oneTo(state.RowCount), state.TailProbability,
                                                   state.DegreesOfFreedom));
}

}  // namespace errscope
