#pragma once
// Normality of an error series by the probability plot correlation
// coefficient (Filliben): the correlation of the sorted series with its
// normal scores, and the verdict against a critical value.
#include <functional>
#include <span>
#include <type_traits>

namespace errscope {

// Plotting positions of n ordered values (Filliben's medians): position n is
// 0.5^(1/n), position 1 is 1 minus that, the others (i − 0.3175)/(n + 0.365).
// Expects at least one position.
void FillPlottingPositions(std::span<float> positions);

// Turns plotting positions into normal scores in place, ascending: the
// quantile of each position folded to the lower tail, results below 1E-5
// zeroed (the middle score of an odd n is exactly 0), and the scores of the
// positions at or below one half negated.
void PositionsToNormalScores(std::span<float> scores);

// Called once per element of the sums with the element number and the sum of
// squared deviations so far.
using CorrelationProgress = std::function<void(int i, float syy)>;

template <typename T>
struct BasicNormalityCorrelation {
  T r = 0;
  // All values equal: the coefficient has no divisor.  r is then 1 (the
  // values lie on a line, of slope 0) and the series counts as normal.
  bool noSpread = false;
};
using NormalityCorrelation = BasicNormalityCorrelation<float>;

// The coefficient of the sorted series `values`; `scores` (the same length)
// receives the normal scores.  Expects at least 2 values: for fewer the
// coefficient is undefined.
NormalityCorrelation CorrelateWithNormalScores(std::span<const float> values, std::span<float> scores,
                                               const CorrelationProgress& progress = {});

// True when every value equals the first (a series without spread).
bool AllEqual(std::span<const float> values);

enum class Normality { Normal, NonNormal, NoSpread };

// A series is normal when its coefficient is at least the critical value
// (equality counts as normal); a series without spread is reported apart and
// is treated as normal.
Normality ClassifySeries(float r, float criticalR, bool noSpread);

// The same over the value type T (float or double): CorrelateWithNormalScores<double>(…).
template <typename T>
void FillPlottingPositions(std::span<std::type_identity_t<T>> positions);
template <typename T>
void PositionsToNormalScores(std::span<std::type_identity_t<T>> scores);
template <typename T>
BasicNormalityCorrelation<T> CorrelateWithNormalScores(
    std::span<const std::type_identity_t<T>> values, std::span<std::type_identity_t<T>> scores,
    const std::function<void(int i, std::type_identity_t<T> syy)>& progress = {});
template <typename T>
bool AllEqual(std::span<const std::type_identity_t<T>> values);
template <typename T>
Normality ClassifySeries(std::type_identity_t<T> r, std::type_identity_t<T> criticalR, bool noSpread);

}  // namespace errscope
