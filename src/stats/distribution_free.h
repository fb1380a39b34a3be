#pragma once
// Distribution-free accuracy measures of one error series judged not normal:
// a trimmed mean as the bias and a jackknife estimate of the standard
// deviation, with the same t-based half-widths as the normal-theory measures.
#include <span>

#include "stats/jackknife.h"

namespace errscope {

// Number of values cut from each end of a sorted series of n: n/10 rounded
// half up, at least 1.
float TrimCount(Ext n);

// The measures of `sortedErrors` (e1 <= ... <= en) with the Student t value
// t, over the value type T (float or double), the jackknife by its fastest
// method for T (see jackknife.h), its passes on `parallel` when given (the
// same bits).  Expects at least 3 errors.
template <typename T>
AccuracyMeasures<T> DistributionFreeAccuracyMeasures(std::span<const T> sortedErrors, T t,
                                                     const JackknifeProgress& progress = {},
                                                     const ParallelFor& parallel = {});

}  // namespace errscope
