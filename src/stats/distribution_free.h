#pragma once
// Distribution-free accuracy measures of one error series judged not normal:
// a trimmed mean as the bias and a jackknife estimate of the standard
// deviation, with the same t-based half-widths as the normal-theory measures.
#include <functional>
#include <span>

#include "stats/normal_measures.h"

namespace errscope {

// Number of values cut from each end of a sorted series of n: n/10 rounded
// half up, at least 1.
float TrimCount(Ext n);

// Called after pass j (1..n) of the jackknife.
using JackknifeProgress = std::function<void(int j)>;

// The measures of `sortedErrors` (e1 <= ... <= en) with the Student t value
// t.  Every leave-one-out pass sums the n − 1 values afresh in index order,
// since the single-precision results depend on that order; the cost is n²
// additions.  Throws std::invalid_argument for fewer
// than 3 errors.
AccuracyMeasures DistributionFreeAccuracyMeasures(std::span<const float> sortedErrors, float t,
                                                  const JackknifeProgress& progress = {});

}  // namespace errscope
