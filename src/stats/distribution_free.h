#pragma once
// Distribution-free accuracy measures of one error series judged not normal:
// a trimmed mean as the bias and a jackknife estimate of the standard
// deviation, with the same t-based half-widths as the normal-theory measures.
#include <span>

#include "stats/jackknife.h"
#include "stats/normal_measures.h"

namespace errscope {

// Number of values cut from each end of a sorted series of n: n/10 rounded
// half up, at least 1.
float TrimCount(Ext n);

// The measures of `sortedErrors` (e1 <= ... <= en) with the Student t value
// t.  The jackknife gives the bits of leave-one-out passes that each sum the
// n − 1 values afresh in index order (see jackknife.h).  Expects at least
// 3 errors.
AccuracyMeasures DistributionFreeAccuracyMeasures(std::span<const float> sortedErrors, float t,
                                                  const JackknifeProgress& progress = {});

// The same over the value type T (float or double).  For float it is the
// function above; for double the jackknife is PlainJackknife's prefix-suffix passes.
template <typename T>
BasicAccuracyMeasures<T> DistributionFreeAccuracyMeasures(std::span<const std::type_identity_t<T>> sortedErrors,
                                                          std::type_identity_t<T> t,
                                                          const JackknifeProgress& progress = {});

}  // namespace errscope
