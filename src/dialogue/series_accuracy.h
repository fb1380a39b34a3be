#pragma once
// The accuracy measures of one error series: normal theory for a series
// judged normal, the trimmed mean and jackknife for one judged not normal.
#include <string_view>

#include "console/console.h"
#include "dialogue/analysis_state.h"

namespace errscope {

// TValue from TailProbability and DegreesOfFreedom.
void ComputeTValue(AnalysisState& state);

// SeriesResults and TValue from WorkErrors by normal theory.  Prints nothing.
void ComputeNormalMeasures(AnalysisState& state);

// SeriesResults and TValue from WorkErrors by the trimmed mean and the
// jackknife: prints its heading at the cursor and a progress line on row 6
// that is redrawn after every jackknife pass.
void ComputeDistributionFreeMeasures(AnalysisState& state, Console& console);

// Copies the series into WorkErrors, shows the heading on row 3 and runs the
// normal-theory (flag "N") or the distribution-free (flag "Y") measures;
// returns the series' results.
AccuracyMeasures ComputeSeriesAccuracy(AnalysisState& state, Console& console, const SingleArray& series,
                                       std::string_view nonNormalFlag, std::string_view label);

}  // namespace errscope
