#pragma once
// The normality coefficient of the double path: the correlation of a sorted
// series with the exact normal scores of Filliben's plotting positions.
#include <cstddef>
#include <span>
#include <vector>

#include <boost/math/policies/policy.hpp>

#include "core/parallel_for.h"
#include "stats/normality_correlation.h"

namespace errscope {

// The scores are Boost.Math's normal quantiles carried in double rather than
// in Boost's default extended precision: 3.5 times faster (27 against 98 ns a
// score), and at most 3 units in the last place from the extended result
// (measured over the 500,000 scores of n = 10^6), which moves r by less than
// one.
using NormalScorePolicy = boost::math::policies::policy<boost::math::policies::promote_double<false>>;

// Plotting position i (1..n) of n ordered values, the single path's
// definition with exact constants: position n is 0.5^(1/n), position 1 is
// 1 − 0.5^(1/n) (formed as −expm1(ln 0.5 / n), without the cancellation of
// 1 − 0.5^(1/n)), the others (i − 0.3175)/(n + 0.365).  For n = 1 it is 0.5.
double ExactPlottingPosition(std::size_t i, std::size_t n);

// The n normal scores, ascending: score i is the standard normal quantile of
// position i (boost::math::quantile under NormalScorePolicy), computed for the
// lower half only; score
// n + 1 − i is −score i exactly, and the middle score of an odd n is 0.  One
// array serves every series of n values.  Expects n >= 1.
std::vector<double> ExactNormalScores(std::size_t n);

// The same scores written into `scores` (n of them) in place, on `parallel`
// in parts (each score is computed alone, so the bits are the same).
void FillExactNormalScores(std::span<double> scores, const ParallelFor& parallel = {});

// The coefficient of the sorted series `sortedValues` with `scores`
// (ExactNormalScores of its length, or any scores with score n + 1 − i =
// −score i exactly): the double counterpart of CorrelateWithNormalScores<double>,
// with the scores given instead of filled in.
//
// Both series centred: the scores sum to exactly 0, and their pairs turn the
// cross product into Σ over the lower half of scoreᵢ·(eᵢ − eₙ₊₁₋ᵢ), free of
// the mean, whose terms all have the same sign for sorted values, so their
// compensated sum loses nothing.  The sum of squared deviations is the
// centred one (centred_moments.h).  A series whose values are all equal has
// no divisor: r is 1 and noSpread is set.  Expects at least 2 values.
// On `parallel` the sums are computed on several threads with the same bits.
NormalityCorrelation<double> CorrelateWithExactScores(std::span<const double> sortedValues,
                                                      std::span<const double> scores, const ParallelFor& parallel = {});

}  // namespace errscope
