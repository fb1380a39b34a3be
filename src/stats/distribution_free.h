#pragma once
// Distribution-free accuracy measures of one error series judged not normal:
// a trimmed mean as the bias and a jackknife estimate of the standard
// deviation, with the same t-based half-widths as the normal-theory measures.
#include <span>

#include "jackknife.h"
#include "normal_measures.h"

namespace errscope {

struct AnalysisState;
class Console;

// Number of values cut from each end of a sorted series of n: n/10 rounded
// half up, at least 1.
float TrimCount(Ext n);

// The measures of `sortedErrors` (e1 <= ... <= en) at upper-tail probability p
// and nu degrees of freedom.  The jackknife gives the bits of leave-one-out
// passes that each sum the n − 1 values afresh in index order (see
// jackknife.h).  Throws std::invalid_argument for fewer than 3 errors.
AccuracyMeasures DistributionFreeAccuracyMeasures(std::span<const float> sortedErrors, float p, float nu,
                                                  const JackknifeProgress& progress = {});

// Prints its heading at the cursor and a progress line on row 6 that is
// redrawn after every jackknife pass, then sets the Series results and
// TValue from WorkErrors.
void ComputeDistributionFreeMeasures(AnalysisState& state, Console& console);

}  // namespace errscope
