#pragma once
// The errors of one observation, standard minus tested: the absolute error
// and the percent error of the standard.
#include <type_traits>

namespace errscope {

// s − t, stored as single; out of range is "Overflow".
float AbsoluteError(float standard, float tested);

// (e / s) × 100 from the stored absolute error e, the quotient carried in
// extended precision.  A standard of 0 is "Division by zero" (or "Overflow"
// when the error is 0 too); a result out of range "Overflow".
float PercentError(float absoluteError, float standard);

// The same formulas over the value type T, float or double (the command
// line's double precision): AbsoluteError<double>(s, t).
template <typename T>
T AbsoluteError(std::type_identity_t<T> standard, std::type_identity_t<T> tested);
template <typename T>
T PercentError(std::type_identity_t<T> absoluteError, std::type_identity_t<T> standard);

}  // namespace errscope
