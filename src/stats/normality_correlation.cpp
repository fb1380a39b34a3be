#include "stats/normality_correlation.h"

#include <algorithm>
#include <cmath>

#include "core/contract.h"
#include "core/arith.h"
#include "stats/normal_quantile.h"

namespace errscope {

namespace {

// The constants of the plotting positions, and the size below which a score
// is the approximation's residue at the position 0.5, held in the value type.
template <typename T>
struct Constants;
template <>
struct Constants<float> {
  static constexpr float Offset = 0.3175f, Extra = 0.365f, ScoreResidue = 0.00001f;
};
template <>
struct Constants<double> {
  static constexpr double Offset = 0.3175, Extra = 0.365, ScoreResidue = 0.00001;
};

}  // namespace

template <typename T>
void FillPlottingPositions(std::span<T> positions) {
  using K = Constants<T>;
  const std::size_t n = positions.size();
  ERRSCOPE_EXPECTS(n > 0);
  auto s = [&positions](std::size_t k) -> T& { return positions[k - 1]; };
  const Ext count = static_cast<Ext>(n);
  s(n) = StoreAs<T>(Power(0.5L, Divide(1, count)));
  s(1) = StoreAs<T>(1 - Ext{s(n)});
  for (std::size_t i = 2; i < n; ++i) s(i) = StoreAs<T>(Divide(static_cast<Ext>(i) - K::Offset, count + K::Extra));
}

template <typename T>
void PositionsToNormalScores(std::span<T> scores) {
  std::size_t atOrBelowHalf = 0;
  for (T& s : scores) {
    if (s <= T(0.5)) ++atOrBelowHalf;
    if (s > T(0.5)) s = StoreAs<T>(1 - Ext{s});
    s = NormalQuantile<T>(s);
    if (std::fabs(s) < Constants<T>::ScoreResidue) s = 0;
  }
  for (std::size_t i = 0; i < atOrBelowHalf; ++i) scores[i] = -scores[i];
}

template <typename T>
NormalityCorrelation<T> CorrelateWithScores(std::span<const T> values, std::span<const T> scores,
                                            const CorrelationProgress<T>& progress) {
  ERRSCOPE_EXPECTS(values.size() >= 2);
  ERRSCOPE_EXPECTS(scores.size() == values.size());
  T sum = 0;
  for (T w : values) sum = StoreAs<T>(Ext{sum} + w);
  const T mean = StoreAs<T>(Divide(sum, static_cast<Ext>(values.size())));

  // The cross-product and the scores are not centred: the scores are
  // symmetric about 0; only the squared deviations of the series use the mean.
  T sxy = 0, smm = 0, syy = 0;
  for (std::size_t k = 0; k < values.size(); ++k) {
    const T w = values[k], s = scores[k];
    sxy = StoreAs<T>(Ext{w} * s + sxy);
    smm = StoreAs<T>(Ext{s} * s + smm);
    const Ext deviation = Ext{w} - mean;
    syy = StoreAs<T>(deviation * deviation + syy);
    if (progress) progress(static_cast<int>(k + 1), syy);
  }

  // A series without spread is one whose values are all equal.  SYY does not
  // tell it: equal values can leave a rounding residue in the mean, and
  // values that differ can have squared deviations too small for single
  // precision, which the arithmetic rules then meet as written.
  if (AllEqual<T>(values)) return {1, true};
  return {StoreAs<T>(Divide(sxy, SquareRoot(Ext{smm} * syy))), false};
}

template <typename T>
NormalityCorrelation<T> CorrelateWithNormalScores(std::span<const T> values, std::span<T> scores,
                                                  const CorrelationProgress<T>& progress) {
  ERRSCOPE_EXPECTS(values.size() >= 2);
  ERRSCOPE_EXPECTS(scores.size() == values.size());
  FillPlottingPositions<T>(scores);
  PositionsToNormalScores<T>(scores);
  return CorrelateWithScores<T>(values, scores, progress);
}

template <typename T>
bool AllEqual(std::span<const T> values) {
  return std::all_of(values.begin(), values.end(), [&](T w) { return w == values.front(); });
}

template void FillPlottingPositions<float>(std::span<float>);
template void FillPlottingPositions<double>(std::span<double>);
template void PositionsToNormalScores<float>(std::span<float>);
template void PositionsToNormalScores<double>(std::span<double>);
template NormalityCorrelation<float> CorrelateWithScores<float>(std::span<const float>, std::span<const float>,
                                                                const CorrelationProgress<float>&);
template NormalityCorrelation<double> CorrelateWithScores<double>(std::span<const double>, std::span<const double>,
                                                                  const CorrelationProgress<double>&);
template NormalityCorrelation<float> CorrelateWithNormalScores<float>(std::span<const float>, std::span<float>,
                                                                      const CorrelationProgress<float>&);
template NormalityCorrelation<double> CorrelateWithNormalScores<double>(std::span<const double>, std::span<double>,
                                                                        const CorrelationProgress<double>&);
template bool AllEqual<float>(std::span<const float>);
template bool AllEqual<double>(std::span<const double>);

}  // namespace errscope
