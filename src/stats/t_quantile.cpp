#include "stats/t_quantile.h"


#include "core/contract.h"
#include "core/arith.h"
#include "stats/normal_quantile.h"

namespace errscope {

float StudentTQuantile(float p, float nu) {
  ERRSCOPE_EXPECTS(p > 0 && p < 1);
  ERRSCOPE_EXPECTS(nu >= 1);

  // Normal deviate with the sign of the tail: reflected only for p > 0.5, so
  // p = 0.5 keeps the approximation's small residue instead of an exact 0.
  float x;
  if (p > 0.5f) {
    const float q = store(1 - Ext{p});
    x = -NormalQuantile(q);
  } else {
    x = NormalQuantile(p);
  }

  const float s = store(power(x, 2));
  const float g1 = store(divide(x, 4) * (Ext{s} + 1));
  const float g2 = store(divide((5 * power(s, 2) + 16 * Ext{s} + 3) * x, 96));
  const float g3 = store(divide((3 * power(s, 3) + 19 * power(s, 2) + 17 * Ext{s} - 15) * x, 384));
  const float g4 = store(
      divide((79 * power(s, 4) + 776 * power(s, 3) + 1482 * power(s, 2) - 1920 * Ext{s} - 945) * x, 92160));

  return store(divide(g1, nu) + x + divide(g2, power(nu, 2)) + divide(g3, power(nu, 3)) +
               divide(g4, power(nu, 4)));
}

}  // namespace errscope
