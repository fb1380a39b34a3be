#pragma once
// Normality of an error series by the probability plot correlation
// coefficient (Filliben 1975): the correlation of the sorted series with its
// normal scores.  Over the value type T (float or double).
#include <functional>
#include <span>

namespace errscope {

// Plotting positions of n ordered values (Filliben's medians): position n is
// 0.5^(1/n), position 1 is 1 minus that, the others (i − 0.3175)/(n + 0.365).
// Expects at least one position.
template <typename T>
void FillPlottingPositions(std::span<T> positions);

// Turns plotting positions into normal scores in place, ascending: the
// quantile of each position folded to the lower tail, results below 1E-5
// zeroed (the middle score of an odd n is exactly 0), and the scores of the
// positions at or below one half negated.
template <typename T>
void PositionsToNormalScores(std::span<T> scores);

// Called once per element of the sums with the element number and the sum of
// squared deviations so far.
template <typename T>
using CorrelationProgress = std::function<void(int i, T syy)>;

template <typename T>
struct NormalityCorrelation {
  T r = 0;
  // All values equal: the coefficient has no divisor.  r is then 1 (the
  // values lie on a line, of slope 0).
  bool noSpread = false;
};

// The coefficient of the sorted series `values` with `scores` (the same
// length), the normal scores of as many values as PositionsToNormalScores
// leaves them: they depend on n alone, so both series of an analysis share
// them.  Expects at least 2 values: for fewer the coefficient is undefined.
template <typename T>
NormalityCorrelation<T> CorrelateWithScores(std::span<const T> values, std::span<const T> scores,
                                            const CorrelationProgress<T>& progress = {});

// The same, `scores` receiving the normal scores first.
template <typename T>
NormalityCorrelation<T> CorrelateWithNormalScores(std::span<const T> values, std::span<T> scores,
                                                  const CorrelationProgress<T>& progress = {});

// True when every value equals the first (a series without spread).
template <typename T>
bool AllEqual(std::span<const T> values);

}  // namespace errscope
