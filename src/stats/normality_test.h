#pragma once
// Normality of an error series by the probability plot correlation
// coefficient (Filliben): the correlation of the sorted series with its
// normal scores, compared with a lower percent point of the normality table.
#include <functional>
#include <span>

#include "driver/analysis_state.h"
#include "driver/console/console.h"

namespace errscope {

// Plotting positions of n ordered values (Filliben's medians): position n is
// 0.5^(1/n), position 1 is 1 minus that, the others (i − 0.3175)/(n + 0.365).
// Throws std::invalid_argument for an empty span.
void FillPlottingPositions(std::span<float> positions);

// Turns plotting positions into normal scores in place, ascending: the
// quantile of each position folded to the lower tail, results below 1E-5
// zeroed (the middle score of an odd n is exactly 0), and the scores of the
// positions at or below one half negated.
void PositionsToNormalScores(std::span<float> scores);

// Called once per element of the sums with the element number and the sum of
// squared deviations so far.
using CorrelationProgress = std::function<void(int i, float syy)>;

struct NormalityCorrelation {
  float r = 0;
  // All values equal: the coefficient has no divisor.  r is then 1 (the
  // values lie on a line, of slope 0) and the series counts as normal.
  bool noSpread = false;
};

// The coefficient of the sorted series `values`; `scores` (the same length)
// receives the normal scores.  Throws std::invalid_argument for fewer than 2
// values, where the coefficient is undefined.
NormalityCorrelation CorrelateWithNormalScores(std::span<const float> values, std::span<float> scores,
                                               const CorrelationProgress& progress = {});

// Stage form: WorkErrors (1..RowCount) into NormalScores and CorrelationR,
// with the progress line on ProgressRow, erased afterwards.  Returns whether
// the series has no spread.
bool ComputeNormalityCorrelation(AnalysisState& state, Console& console);

// The table row whose sample size is nearest to the load's n (column 16);
// on equal distances the earlier row.
float NearestNormalityRow(const SingleMatrix& table);

// The critical value at `column` (2..15) for n observations: from the nearest
// row, or from the row for 100 when n is larger.
float CriticalValueFor(const SingleMatrix& table, float nearestRow, float n, int column);

// Loads the table, shows the level menu on a cleared screen, reads
// NormalityLevelChoice (a reference number that rounds outside 2..15 is
// refused and asked again) and sets NearestTableRow and CriticalR.
void SelectCriticalR(AnalysisState& state, Console& console, float n);

// AbsoluteNonNormal and RelativeNonNormal: "N" when the coefficient is at
// least CriticalR (or the series has no spread), "Y" otherwise.
void ClassifyNormality(AnalysisState& state);

// The normality stage: both coefficients, the level menu, both flags.
void RunNormalityTest(AnalysisState& state, Console& console);

}  // namespace errscope
