#include "stats/normality_correlation.h"

#include <algorithm>
#include <cmath>

#include "core/contract.h"
#include "core/arith.h"
#include "stats/normal_quantile.h"

namespace errscope {

namespace {
// Scores this close to 0 are the approximation's residue at the position 0.5.
constexpr float ScoreResidue = 0.00001f;
}  // namespace

void FillPlottingPositions(std::span<float> positions) {
  const std::size_t n = positions.size();
  ERRSCOPE_EXPECTS(n > 0);
  auto s = [&positions](std::size_t k) -> float& { return positions[k - 1]; };
  const Ext count = static_cast<Ext>(n);
  s(n) = store(power(0.5L, divide(1, count)));
  s(1) = store(1 - Ext{s(n)});
  for (std::size_t i = 2; i < n; ++i) s(i) = store(divide(static_cast<Ext>(i) - 0.3175f, count + 0.365f));
}

void PositionsToNormalScores(std::span<float> scores) {
  std::size_t atOrBelowHalf = 0;
  for (float& s : scores) {
    if (s <= 0.5f) ++atOrBelowHalf;
    if (s > 0.5f) s = store(1 - Ext{s});
    s = NormalQuantile(s);
    if (std::fabs(s) < ScoreResidue) s = 0;
  }
  for (std::size_t i = 0; i < atOrBelowHalf; ++i) scores[i] = -scores[i];
}

NormalityCorrelation CorrelateWithNormalScores(std::span<const float> values, std::span<float> scores,
                                               const CorrelationProgress& progress) {
  ERRSCOPE_EXPECTS(values.size() >= 2);
  ERRSCOPE_EXPECTS(scores.size() == values.size());
  FillPlottingPositions(scores);
  PositionsToNormalScores(scores);

  float sum = 0;
  for (float w : values) sum = store(Ext{sum} + w);
  const float mean = store(divide(sum, static_cast<Ext>(values.size())));

  // The cross-product and the scores are not centred: the scores are
  // symmetric about 0; only the squared deviations of the series use the mean.
  float sxy = 0, smm = 0, syy = 0;
  for (std::size_t k = 0; k < values.size(); ++k) {
    const float w = values[k], s = scores[k];
    sxy = store(Ext{w} * s + sxy);
    smm = store(Ext{s} * s + smm);
    const Ext deviation = Ext{w} - mean;
    syy = store(deviation * deviation + syy);
    if (progress) progress(static_cast<int>(k + 1), syy);
  }

  // A series without spread is one whose values are all equal.  SYY does not
  // tell it: equal values can leave a rounding residue in the mean, and
  // values that differ can have squared deviations too small for single
  // precision, which the arithmetic rules then meet as written.
  if (AllEqual(values)) return {1, true};
  return {store(divide(sxy, squareRoot(Ext{smm} * syy))), false};
}

bool AllEqual(std::span<const float> values) {
  return std::all_of(values.begin(), values.end(), [&](float w) { return w == values.front(); });
}

Normality ClassifySeries(float r, float criticalR, bool noSpread) {
  if (noSpread) return Normality::NoSpread;
  return r >= criticalR ? Normality::Normal : Normality::NonNormal;
}

}  // namespace errscope
