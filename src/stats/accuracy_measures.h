#pragma once
// The four accuracy results of one error series, and the measures the result
// screen derives from them.
#include <type_traits>

#include "core/arith.h"

namespace errscope {

// T is the value type: float as the dialogue stores values, or double for
// the command line's double precision.
template <typename T>
struct BasicAccuracyMeasures {
  T bias = 0;                 // mean (or trimmed mean) of the errors
  T stdDev = 0;               // sample or jackknife standard deviation
  T confidenceHalfWidth = 0;  // of the confidence interval of the bias
  T predictionHalfWidth = 0;  // of the interval for one future error
};
using AccuracyMeasures = BasicAccuracyMeasures<float>;

// The two half-widths from bias, standard deviation and the t value:
// c = s·t/√n and d = s·t·√(1/n + 1).
AccuracyMeasures WithHalfWidths(float bias, float stdDev, float t, Ext n);

// b² + s², the squared bias plus the squared standard deviation.
float MeanSquareError(float bias, float stdDev);

// s · K, the half-width of the tolerance interval for tolerance factor K.
float ToleranceHalfWidth(float stdDev, float toleranceFactor);

// The verdict on a bias: significantly different from zero when its
// magnitude reaches the confidence half-width, except a bias of exactly zero.
bool BiasIsSignificant(float bias, float halfWidth);

// The same over the value type T (float or double): MeanSquareError<double>(b, s).
template <typename T>
BasicAccuracyMeasures<T> WithHalfWidths(std::type_identity_t<T> bias, std::type_identity_t<T> stdDev,
                                        std::type_identity_t<T> t, Ext n);
template <typename T>
T MeanSquareError(std::type_identity_t<T> bias, std::type_identity_t<T> stdDev);
template <typename T>
T ToleranceHalfWidth(std::type_identity_t<T> stdDev, std::type_identity_t<T> toleranceFactor);
template <typename T>
bool BiasIsSignificant(std::type_identity_t<T> bias, std::type_identity_t<T> halfWidth);

}  // namespace errscope
