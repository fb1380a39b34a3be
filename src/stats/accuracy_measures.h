#pragma once
// The four accuracy results of one error series, and the measures the result
// screen derives from them.
#include "core/arith.h"

namespace errscope {

struct AccuracyMeasures {
  float bias = 0;                 // mean (or trimmed mean) of the errors
  float stdDev = 0;               // sample or jackknife standard deviation
  float confidenceHalfWidth = 0;  // of the confidence interval of the bias
  float predictionHalfWidth = 0;  // of the interval for one future error
};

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

}  // namespace errscope
