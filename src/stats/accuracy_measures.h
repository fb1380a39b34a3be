#pragma once
// The four accuracy results of one error series, and the measures derived
// from them.  T is the value type: float, as the dialogue stores values, or
// double.
#include "core/arith.h"

namespace errscope {

template <typename T>
struct AccuracyMeasures {
  T bias = 0;                 // mean (or trimmed mean) of the errors
  T stdDev = 0;               // sample or jackknife standard deviation
  T confidenceHalfWidth = 0;  // of the confidence interval of the bias
  T predictionHalfWidth = 0;  // of the interval for one future error
};

// The two half-widths from bias, standard deviation and the t value:
// c = s·t/√n and d = s·t·√(1/n + 1).
template <typename T>
AccuracyMeasures<T> WithHalfWidths(T bias, T stdDev, T t, Ext n);

// b² + s², the squared bias plus the squared standard deviation.
template <typename T>
T MeanSquareError(T bias, T stdDev);

// s · K, the half-width of the tolerance interval for tolerance factor K.
template <typename T>
T ToleranceHalfWidth(T stdDev, T toleranceFactor);

}  // namespace errscope
