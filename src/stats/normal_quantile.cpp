#include "stats/normal_quantile.h"

#include "core/arith.h"

namespace errscope {

namespace {
// Abramowitz & Stegun 26.2.23, held as single-precision constants.
constexpr float C0 = 2.515517f;
constexpr float C1 = 0.802853f;
constexpr float C2 = 0.010328f;
constexpr float D1 = 1.432788f;
constexpr float D2 = 0.189269f;
constexpr float D3 = 0.001308f;
}  // namespace

float NormalQuantile(float q) {
  const float t = store(squareRoot(logarithm(divide(1, Ext{q} * q))));
  const Ext tt = Ext{t} * t;
  const Ext ttt = tt * t;
  const Ext numerator = C0 + C1 * Ext{t} + C2 * tt;
  const Ext denominator = 1 + D1 * Ext{t} + D2 * tt + D3 * ttt;
  return store(t - divide(numerator, denominator));
}

}  // namespace errscope
