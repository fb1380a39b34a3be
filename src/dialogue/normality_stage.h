#pragma once
// The normality stage: the correlation coefficient of both sorted error
// series with its progress line, the level menu, and the two flags.
#include "console/console.h"
#include "dialogue/analysis_state.h"

namespace errscope {

// The normal scores of RowCount sorted values into NormalScores (1..RowCount),
// once for both series: they depend on the count alone.
void ComputeNormalScores(AnalysisState& state);

// The coefficient of WorkErrors (1..RowCount) with NormalScores (as
// ComputeNormalScores leaves them) into `series` (Result.absolute or
// Result.percent), with the progress line on ProgressRow, erased afterwards.
void ComputeNormalityCorrelation(AnalysisState& state, Console& console, SeriesResult& series);

// Prints "Reading...", shows the level menu on a cleared screen, reads
// NormalityLevelChoice (a reference number that rounds outside 2..15 is
// refused and asked again), fills NormalityTable for RowCount observations
// and sets NearestTableRow and the critical value.
void SelectCriticalR(AnalysisState& state, Console& console);

// The normality verdicts, and AbsoluteNonNormal and RelativeNonNormal: "Y"
// when the series is judged not normal, "N" otherwise (a series without
// spread counts as normal).
void ClassifyNormality(AnalysisState& state);

// Both coefficients, the level menu, both flags.
void RunNormalityTest(AnalysisState& state, Console& console);

}  // namespace errscope
