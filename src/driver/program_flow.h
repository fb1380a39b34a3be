#pragma once
// The program's one loop of passes over the data file, and its own dialogues:
// the banner, the field selection and the two-sided probability level.
#include <string_view>
#include <tuple>

#include "analysis_state.h"
#include "console/console.h"

namespace errscope {

// Runs passes until the user declines to reuse the data file; returns the
// exit status (0).
int RunProgram(Console& console);

void ShowBanner(Console& console);
void SelectFields(AnalysisState& state, Console& console);
void AskTwoSidedLevel(AnalysisState& state, Console& console);

struct SeriesResults {
  float bias = 0, confidenceHalfWidth = 0, stdDev = 0, predictionHalfWidth = 0;
  std::tuple<float, float, float, float> asTuple() const {
    return {bias, confidenceHalfWidth, stdDev, predictionHalfWidth};
  }
};
// Copies the series into WorkErrors, shows the heading on row 3 and runs the
// normal-theory (flag "N") or the distribution-free (flag "Y") measures.
SeriesResults ComputeSeriesAccuracy(AnalysisState& state, Console& console, const SingleArray& series,
                                    std::string_view nonNormalFlag, std::string_view label);

}  // namespace errscope
