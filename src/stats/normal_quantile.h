#pragma once
// Standard normal quantile by the rational approximation of Abramowitz &
// Stegun, formula 26.2.23 (Hastings), shared by the normality test and the
// Student t quantile.

#include <type_traits>

namespace errscope {

// For a tail area 0 < q <= 0.5, the positive deviate whose upper-tail area is
// q.  No sign handling and no zeroing of small results: callers add those.
float NormalQuantile(float q);
// Over the value type T (float or double), the constants held in T.
template <typename T>
T NormalQuantile(std::type_identity_t<T> q);

}  // namespace errscope
