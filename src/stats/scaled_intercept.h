#pragma once
// Passing–Bablok's intercepts and biases at the decimals written: with the points whole
// numbers at the scale 10^decimals (stats/paired_points.h), the intercept
// y − b·x of the line of the exact slope b through a point, or the mean of
// two such, is the exact rational over 10^decimals, rounded once to T (to
// nearest, ties to even).  Exact in whole numbers of any length
// (Boost.Multiprecision), for any finite coordinates; beyond T's range it is
// the fatal "Overflow", as the unscaled intercepts are.
#include "stats/exact_slope.h"

namespace errscope {

template <typename T>
T RoundScaledIntercept(const SlopePoint& p, const SlopeValue& slope, int decimals);
template <typename T>
T RoundScaledMeanOfIntercepts(const SlopePoint& p, const SlopePoint& q, const SlopeValue& slope, int decimals);

// The line's difference tested − standard at the level X (a value, not
// scaled): its intercept so computed plus (b − 1)·X, exact, rounded once.
template <typename T>
T RoundScaledBiasAt(const SlopePoint& p, const SlopeValue& slope, int decimals, double level);
template <typename T>
T RoundScaledMeanBiasAt(const SlopePoint& p, const SlopePoint& q, const SlopeValue& slope, int decimals,
                        double level);

}  // namespace errscope
