#pragma once
// The errors of one observation, standard minus tested: the absolute error
// and the percent error of the standard, in the value type T (float or double).

namespace errscope {

// s − t, stored in T; out of range is "Overflow".
template <typename T>
T AbsoluteError(T standard, T tested);

// (e / s) × 100 from the stored absolute error e, the quotient carried in
// extended precision.  A standard of 0 is "Division by zero" (or "Overflow"
// when the error is 0 too); a result out of range "Overflow".
template <typename T>
T PercentError(T absoluteError, T standard);

}  // namespace errscope
