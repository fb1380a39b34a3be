#include "stats/t_quantile.h"

#include "core/contract.h"
#include "core/arith.h"
#include "stats/normal_quantile.h"

namespace errscope {

template <typename T>
T StudentTQuantile(T p, T nu) {
  ERRSCOPE_EXPECTS(p > 0 && p < 1);
  ERRSCOPE_EXPECTS(nu >= 1);

  // Normal deviate with the sign of the tail: reflected only for p > 0.5, so
  // p = 0.5 keeps the approximation's small residue instead of an exact 0.
  T x;
  if (p > T(0.5)) {
    const T q = StoreAs<T>(1 - Ext{p});
    x = -NormalQuantile<T>(q);
  } else {
    x = NormalQuantile<T>(p);
  }

  const T s = StoreAs<T>(Power(x, 2));
  const T g1 = StoreAs<T>(Divide(x, 4) * (Ext{s} + 1));
  const T g2 = StoreAs<T>(Divide((5 * Power(s, 2) + 16 * Ext{s} + 3) * x, 96));
  const T g3 = StoreAs<T>(Divide((3 * Power(s, 3) + 19 * Power(s, 2) + 17 * Ext{s} - 15) * x, 384));
  const T g4 = StoreAs<T>(
      Divide((79 * Power(s, 4) + 776 * Power(s, 3) + 1482 * Power(s, 2) - 1920 * Ext{s} - 945) * x, 92160));

  return StoreAs<T>(Divide(g1, nu) + x + Divide(g2, Power(nu, 2)) + Divide(g3, Power(nu, 3)) +
               Divide(g4, Power(nu, 4)));
}

template float StudentTQuantile<float>(float, float);
template double StudentTQuantile<double>(double, double);

}  // namespace errscope
