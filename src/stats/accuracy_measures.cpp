#include "stats/accuracy_measures.h"

#include <cmath>

namespace errscope {

AccuracyMeasures WithHalfWidths(float bias, float stdDev, float t, Ext n) {
  AccuracyMeasures m;
  m.bias = bias;
  m.stdDev = stdDev;
  m.confidenceHalfWidth = store(divide(Ext{stdDev} * t, squareRoot(n)));
  m.predictionHalfWidth = store(Ext{stdDev} * t * squareRoot(divide(1, n) + 1));
  return m;
}

float MeanSquareError(float bias, float stdDev) { return store(Ext{bias} * bias + Ext{stdDev} * stdDev); }

float ToleranceHalfWidth(float stdDev, float toleranceFactor) { return store(Ext{stdDev} * toleranceFactor); }

// Equality counts as significant.  A bias of exactly zero never is: a series
// without spread has a half-width of zero too, and zero is not "different
// from zero".
bool BiasIsSignificant(float bias, float halfWidth) {
  if (bias == 0) return false;
  return std::fabs(bias) >= halfWidth;
}

}  // namespace errscope
