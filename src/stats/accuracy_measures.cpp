/*
 * Derives interval half-widths and the mean square error from bias and standard deviation,
 * computing in Ext and converting to T only at the end.
 */
#include "stats/accuracy_measures.h"

namespace errscope {

template <typename T>
AccuracyMeasures<T> WithHalfWidths(T bias, T stdDev, T t, Ext n) {
  AccuracyMeasures<T> m;
  m.bias = bias;
  m.stdDev = stdDev;
  // n must be above zero. With s = 2, t = 3, n = 4 this gives 6 / 2 = 3, and the prediction 6 ×
  // √1.25 ≈ 6.71.
  m.confidenceHalfWidth = StoreAs<T>(Divide(Ext{stdDev} * t, SquareRoot(n)));
  m.predictionHalfWidth = StoreAs<T>(Ext{stdDev} * t * SquareRoot(Divide(1, n) + 1));
  return m;
}

template <typename T>
T MeanSquareError(T bias, T stdDev) {
  return StoreAs<T>(Ext{bias} * bias + Ext{stdDev} * stdDev);
}

template <typename T>
T ToleranceHalfWidth(T stdDev, T toleranceFactor) {
  return StoreAs<T>(Ext{stdDev} * toleranceFactor);
}

// The template bodies are visible only here, so another T needs its own instantiation to link.
template AccuracyMeasures<float> WithHalfWidths<float>(float, float, float, Ext);
template AccuracyMeasures<double> WithHalfWidths<double>(double, double, double, Ext);
template float MeanSquareError<float>(float, float);
template double MeanSquareError<double>(double, double);
template float ToleranceHalfWidth<float>(float, float);
template double ToleranceHalfWidth<double>(double, double);

}  // namespace errscope
