#pragma once
// Student t quantile by the four-term Cornish–Fisher expansion about the
// normal quantile (Abramowitz & Stegun 26.7.5).

namespace errscope {

// t such that the upper-tail probability of Student's t with nu degrees of
// freedom at t is approximately p, over the value type T (float or double).
// Good for moderate and large nu; it drifts below the true quantile for nu of
// 5 or less.  For p > 0.5 the result is negative (the reflection of 1 − p).
// Expects 0 < p < 1 and nu >= 1: elsewhere the expansion has no meaning.
template <typename T>
T StudentTQuantile(T p, T nu);

}  // namespace errscope
