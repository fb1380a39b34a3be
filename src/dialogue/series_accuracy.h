#pragma once
// The accuracy measures of one error series: normal theory for a series
// judged normal, the trimmed mean and jackknife for one judged not normal.
#include "console/console.h"
#include "dialogue/analysis_state.h"

namespace errscope {

// The measures of WorkErrors by normal theory into `series`.  Prints nothing.
void ComputeNormalMeasures(AnalysisState& state, SeriesResult& series);

// The measures of WorkErrors by the trimmed mean and the jackknife into
// `series`: prints its heading at the cursor and a progress line on row 6
// that is redrawn after every jackknife pass.
void ComputeDistributionFreeMeasures(AnalysisState& state, Console& console, SeriesResult& series);

// Copies the absolute or the percent errors into WorkErrors, shows the
// heading on row 3 and runs the measures of the series' method.
void ComputeSeriesAccuracy(AnalysisState& state, Console& console, ErrorSeries which);

}  // namespace errscope
