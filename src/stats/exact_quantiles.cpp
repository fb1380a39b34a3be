#include "stats/exact_quantiles.h"

#include <boost/math/distributions/normal.hpp>
#include <boost/math/distributions/students_t.hpp>

#include "core/contract.h"

namespace errscope {

// Both from the upper tail (the complement), which keeps a small tail area
// exact instead of forming 1 − p.
double ExactNormalQuantile(double q) {
  ERRSCOPE_EXPECTS(q > 0 && q < 1);
  return boost::math::quantile(boost::math::complement(boost::math::normal_distribution<double>(), q));
}

double ExactStudentTQuantile(double p, double nu) {
  ERRSCOPE_EXPECTS(p > 0 && p < 1);
  ERRSCOPE_EXPECTS(nu >= 1);
  return boost::math::quantile(boost::math::complement(boost::math::students_t_distribution<double>(nu), p));
}

}  // namespace errscope
