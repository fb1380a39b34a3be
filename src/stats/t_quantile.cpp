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
    const T q = storeAs<T>(1 - Ext{p});
    x = -NormalQuantile<T>(q);
  } else {
    x = NormalQuantile<T>(p);
  }

  const T s = storeAs<T>(power(x, 2));
  const T g1 = storeAs<T>(divide(x, 4) * (Ext{s} + 1));
  const T g2 = storeAs<T>(divide((5 * power(s, 2) + 16 * Ext{s} + 3) * x, 96));
  const T g3 = storeAs<T>(divide((3 * power(s, 3) + 19 * power(s, 2) + 17 * Ext{s} - 15) * x, 384));
  const T g4 = storeAs<T>(
      divide((79 * power(s, 4) + 776 * power(s, 3) + 1482 * power(s, 2) - 1920 * Ext{s} - 945) * x, 92160));

  return storeAs<T>(divide(g1, nu) + x + divide(g2, power(nu, 2)) + divide(g3, power(nu, 3)) +
               divide(g4, power(nu, 4)));
}

template float StudentTQuantile<float>(float, float);
template double StudentTQuantile<double>(double, double);

}  // namespace errscope
