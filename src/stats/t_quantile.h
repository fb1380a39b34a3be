#pragma once
// Student t quantile by the four-term Cornish–Fisher expansion about the
// normal quantile (Abramowitz & Stegun 26.7.5).

#include <type_traits>

namespace errscope {

// t such that the upper-tail probability of Student's t with nu degrees of
// freedom at t is approximately p.  Good for moderate and large nu; it drifts
// below the true quantile for nu of 5 or less.  For p > 0.5 the result is
// negative (the reflection of 1 − p).  Expects 0 < p < 1 and nu >= 1:
// elsewhere the expansion has no meaning.
float StudentTQuantile(float p, float nu);
// Over the value type T (float or double).
template <typename T>
T StudentTQuantile(std::type_identity_t<T> p, std::type_identity_t<T> nu);

}  // namespace errscope
