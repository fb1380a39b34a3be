#pragma once
// Standard normal quantile by the rational approximation of Abramowitz &
// Stegun, formula 26.2.23 (Hastings), shared by the normality test and the
// Student t quantile.

namespace errscope {

// For a tail area 0 < q <= 0.5, the positive deviate whose upper-tail area is
// q, over the value type T (float or double; the constants held in T).  No
// sign handling and no zeroing of small results: callers add those.
template <typename T>
T NormalQuantile(T q);

}  // namespace errscope
