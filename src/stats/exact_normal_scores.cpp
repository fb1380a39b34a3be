#include "stats/exact_normal_scores.h"

#include <cmath>
#include <numbers>

#include <boost/math/distributions/normal.hpp>

#include "core/arith.h"
#include "core/contract.h"
#include "stats/centred_moments.h"

namespace errscope {

double ExactPlottingPosition(std::size_t i, std::size_t n) {
  ERRSCOPE_EXPECTS(i >= 1 && i <= n);
  const double count = static_cast<double>(n);
  if (n == 1) return 0.5;
  const double lowest = -std::expm1(-std::numbers::ln2 / count);
  if (i == 1) return lowest;
  if (i == n) return 1 - lowest;
  return (static_cast<double>(i) - 0.3175) / (count + 0.365);
}

namespace {

constexpr std::size_t ScoresPerTask = 16384;

}  // namespace

std::vector<double> ExactNormalScores(std::size_t n) {
  std::vector<double> scores(n);
  FillExactNormalScores(scores);
  return scores;
}

void FillExactNormalScores(std::span<double> scores, const ParallelFor& parallel) {
  const std::size_t n = scores.size();
  ERRSCOPE_EXPECTS(n >= 1);
  const boost::math::normal_distribution<double, NormalScorePolicy> standardNormal;
  if (n % 2 == 1) scores[n / 2] = 0;
  ForEachPart(parallel, n / 2, ScoresPerTask, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin + 1; i <= end; ++i) {
      const double score = boost::math::quantile(standardNormal, ExactPlottingPosition(i, n));
      scores[i - 1] = score;
      scores[n - i] = -score;
    }
  });
}

NormalityCorrelation<double> CorrelateWithExactScores(std::span<const double> sortedValues,
                                                      std::span<const double> scores, const ParallelFor& parallel) {
  const std::size_t n = sortedValues.size();
  ERRSCOPE_EXPECTS(n >= 2);
  ERRSCOPE_EXPECTS(scores.size() == n);
  const CentredMoments m = CentreSeries(sortedValues, parallel);
  if (m.squares == 0) return {1, true};
  const std::size_t half = n / 2;
  const double crossProducts =
      ParallelBlockedSum(
          half,
          [&](std::size_t i) {
            return scores[i] * (sortedValues[i] * m.scale - sortedValues[n - 1 - i] * m.scale);
          },
          parallel)
          .value();
  const double scoreSquares = 2 * ParallelBlockedSum(
                                      half,
                                      [&](std::size_t i) {
                                        ERRSCOPE_EXPECTS(scores[n - 1 - i] == -scores[i]);
                                        return scores[i] * scores[i];
                                      },
                                      parallel)
                                      .value();
  if (n % 2 == 1) ERRSCOPE_EXPECTS(scores[half] == 0);
  return {StoreAs<double>(Ext{crossProducts} / std::sqrt(Ext{scoreSquares} * m.squares)), false};
}

}  // namespace errscope
