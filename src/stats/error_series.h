#pragma once
// The errors of one observation, standard minus tested: the absolute error
// and the percent error of the standard.
namespace errscope {

// s − t, stored as single; out of range is "Overflow".
float AbsoluteError(float standard, float tested);

// (e / s) × 100 from the stored absolute error e, the quotient carried in
// extended precision.  A standard of 0 is "Division by zero" (or "Overflow"
// when the error is 0 too); a result out of range "Overflow".
float PercentError(float absoluteError, float standard);

}  // namespace errscope
