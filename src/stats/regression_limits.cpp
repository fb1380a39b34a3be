#include "stats/regression_limits.h"

#include <array>
#include <cmath>
#include <numbers>

#include <boost/math/distributions/normal.hpp>

#include "core/arith.h"
#include "core/contract.h"
#include "stats/level_difference_moments.h"
#include "stats/paired_moments.h"

namespace errscope {

namespace {

struct ExtLine {
  Ext intercept = 0, slope = 0;
};

// The least-squares line of y on x from their moments; none when every x
// is equal.
bool LeastSquares(const PairedMoments& m, ExtLine& line) {
  if (m.constantX) return false;
  line.slope = m.sxy / m.sxx;
  line.intercept = m.meanY - line.slope * m.meanX;
  return true;
}

// The least-squares line of value(i) on level(i), i < n.
template <typename Level, typename Value>
bool LeastSquares(std::size_t n, Level level, Value value, const ParallelFor& parallel, ExtLine& line) {
  return LeastSquares(PairedMomentsOf(n, level, value, parallel), line);
}

template <typename T>
LevelLine<T> Stored(const ExtLine& line) {
  return {StoreAs<T>(line.intercept), StoreAs<T>(line.slope)};
}

}  // namespace

template <typename T>
RegressionLimitsResult<T> RegressionLimits(std::span<const SlopePoint> pairs, const PairedMoments& levelDifference,
                                           T alpha, DifferenceReference reference, const ParallelFor& parallel,
                                           PointScale points) {
  ERRSCOPE_EXPECTS(alpha > 0 && alpha < 1);
  ERRSCOPE_EXPECTS(levelDifference.n == pairs.size());
  RegressionLimitsResult<T> result;
  const std::size_t n = pairs.size();
  if (n < 3) return result;
  const auto level = [&](std::size_t i) { return Ext{StoredLevelOf<T>(pairs[i], reference, points)}; };
  const auto d = [&](std::size_t i) { return Ext{DifferenceOf<T>(pairs[i], points)}; };
  ExtLine bias, spread;
  if (!LeastSquares(levelDifference, bias)) return result;
  const auto residual = [&](std::size_t i) { return std::fabs(d(i) - (bias.intercept + bias.slope * level(i))); };
  LeastSquares(n, level, residual, parallel, spread);
  const Ext k = std::sqrt(std::numbers::pi_v<Ext> / 2);
  const ExtLine sd{k * spread.intercept, k * spread.slope};
  const Ext z = boost::math::quantile(
      boost::math::complement(boost::math::normal_distribution<Ext>(), Ext{alpha} / 2));
  result.defined = true;
  result.bias = Stored<T>(bias);
  result.standardDeviation = Stored<T>(sd);
  result.z = StoreAs<T>(z);
  result.lower = Stored<T>({bias.intercept - z * sd.intercept, bias.slope - z * sd.slope});
  result.upper = Stored<T>({bias.intercept + z * sd.intercept, bias.slope + z * sd.slope});
  return result;
}

template <typename T>
RegressionLimitsResult<T> RegressionLimits(std::span<const SlopePoint> pairs, T alpha, DifferenceReference reference,
                                           const ParallelFor& parallel, PointScale points) {
  ERRSCOPE_EXPECTS(alpha > 0 && alpha < 1);
  return RegressionLimits<T>(pairs, LevelDifferenceMoments<T>(pairs, reference, points, parallel), alpha, reference,
                             parallel, points);
}

template RegressionLimitsResult<float> RegressionLimits<float>(std::span<const SlopePoint>, const PairedMoments&, float,
                                                               DifferenceReference, const ParallelFor&, PointScale);
template RegressionLimitsResult<double> RegressionLimits<double>(std::span<const SlopePoint>, const PairedMoments&,
                                                                 double, DifferenceReference, const ParallelFor&,
                                                                 PointScale);
template RegressionLimitsResult<float> RegressionLimits<float>(std::span<const SlopePoint>, float, DifferenceReference,
                                                               const ParallelFor&, PointScale);
template RegressionLimitsResult<double> RegressionLimits<double>(std::span<const SlopePoint>, double,
                                                                 DifferenceReference, const ParallelFor&, PointScale);

}  // namespace errscope
