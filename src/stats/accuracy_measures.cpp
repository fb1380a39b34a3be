#include "stats/accuracy_measures.h"

#include <cmath>

namespace errscope {

template <typename T>
BasicAccuracyMeasures<T> WithHalfWidths(std::type_identity_t<T> bias, std::type_identity_t<T> stdDev,
                                        std::type_identity_t<T> t, Ext n) {
  BasicAccuracyMeasures<T> m;
  m.bias = bias;
  m.stdDev = stdDev;
  m.confidenceHalfWidth = storeAs<T>(divide(Ext{stdDev} * t, squareRoot(n)));
  m.predictionHalfWidth = storeAs<T>(Ext{stdDev} * t * squareRoot(divide(1, n) + 1));
  return m;
}

template <typename T>
T MeanSquareError(std::type_identity_t<T> bias, std::type_identity_t<T> stdDev) {
  return storeAs<T>(Ext{bias} * bias + Ext{stdDev} * stdDev);
}

template <typename T>
T ToleranceHalfWidth(std::type_identity_t<T> stdDev, std::type_identity_t<T> toleranceFactor) {
  return storeAs<T>(Ext{stdDev} * toleranceFactor);
}

// Equality counts as significant.  A bias of exactly zero never is: a series
// without spread has a half-width of zero too, and zero is not "different
// from zero".
template <typename T>
bool BiasIsSignificant(std::type_identity_t<T> bias, std::type_identity_t<T> halfWidth) {
  if (bias == 0) return false;
  return std::fabs(bias) >= halfWidth;
}

#define ERRSCOPE_INSTANTIATE(T)                                         \
  template BasicAccuracyMeasures<T> WithHalfWidths<T>(T, T, T, Ext);   \
  template T MeanSquareError<T>(T, T);                                 \
  template T ToleranceHalfWidth<T>(T, T);                              \
  template bool BiasIsSignificant<T>(T, T);
ERRSCOPE_INSTANTIATE(float)
ERRSCOPE_INSTANTIATE(double)
#undef ERRSCOPE_INSTANTIATE

AccuracyMeasures WithHalfWidths(float bias, float stdDev, float t, Ext n) {
  return WithHalfWidths<float>(bias, stdDev, t, n);
}
float MeanSquareError(float bias, float stdDev) { return MeanSquareError<float>(bias, stdDev); }
float ToleranceHalfWidth(float stdDev, float toleranceFactor) {
  return ToleranceHalfWidth<float>(stdDev, toleranceFactor);
}
bool BiasIsSignificant(float bias, float halfWidth) { return BiasIsSignificant<float>(bias, halfWidth); }

}  // namespace errscope
