#include "stats/normal_quantile.h"

#include "core/arith.h"

namespace errscope {

namespace {

// Abramowitz & Stegun 26.2.23, held in the value type.
template <typename T>
struct Coefficients;
template <>
struct Coefficients<float> {
  static constexpr float C0 = 2.515517f, C1 = 0.802853f, C2 = 0.010328f;
  static constexpr float D1 = 1.432788f, D2 = 0.189269f, D3 = 0.001308f;
};
template <>
struct Coefficients<double> {
  static constexpr double C0 = 2.515517, C1 = 0.802853, C2 = 0.010328;
  static constexpr double D1 = 1.432788, D2 = 0.189269, D3 = 0.001308;
};

}  // namespace

template <typename T>
T NormalQuantile(T q) {
  using K = Coefficients<T>;
  const T t = StoreAs<T>(SquareRoot(Logarithm(Divide(1, Ext{q} * q))));
  const Ext tt = Ext{t} * t;
  const Ext ttt = tt * t;
  const Ext numerator = K::C0 + K::C1 * Ext{t} + K::C2 * tt;
  const Ext denominator = 1 + K::D1 * Ext{t} + K::D2 * tt + K::D3 * ttt;
  return StoreAs<T>(t - Divide(numerator, denominator));
}
template float NormalQuantile<float>(float);
template double NormalQuantile<double>(double);

}  // namespace errscope
