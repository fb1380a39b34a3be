#include "stats/concordance.h"

#include <algorithm>
#include <cmath>

#include <boost/math/distributions/normal.hpp>

#include "core/arith.h"
#include "core/contract.h"
#include "stats/paired_moments.h"
#include "stats/paired_points.h"

namespace errscope {

template <typename T>
ConcordanceResult<T> Concordance(std::span<const SlopePoint> pairs, T alpha, const ParallelFor& parallel,
                                 PointScale scale) {
  ERRSCOPE_EXPECTS(alpha > 0 && alpha < 1);
  ConcordanceResult<T> result;
  const std::size_t n = pairs.size();
  if (n < 2) return result;
  const PairedMoments m = PairedMomentsOf(
      n, [&](std::size_t i) { return Ext{ValueOf<T>(pairs[i].x, scale)}; },
      [&](std::size_t i) { return Ext{ValueOf<T>(pairs[i].y, scale)}; }, parallel);
  const Ext count = static_cast<Ext>(n);
  const Ext sxx = m.sxx / count, syy = m.syy / count, sxy = m.sxy / count;
  const Ext shift = m.meanY - m.meanX;
  const Ext denominator = sxx + syy + shift * shift;
  if (denominator == 0) return result;
  const Ext rho = 2 * sxy / denominator;
  result.defined = true;
  result.rho = StoreAs<T>(rho);
  if (m.constantX || m.constantY || sxx == 0 || syy == 0) return result;

  const Ext sx = std::sqrt(sxx), sy = std::sqrt(syy);
  const Ext r = std::clamp(sxy / (sx * sy), Ext{-1}, Ext{1});
  const Ext accuracy = 2 * sx * sy / denominator;
  const Ext u = shift / std::sqrt(sx * sy);
  result.factorsDefined = true;
  result.pearson = StoreAs<T>(r);
  result.accuracy = StoreAs<T>(accuracy);
  result.scaleShift = StoreAs<T>(sy / sx);
  result.locationShift = StoreAs<T>(u);
  if (n < 3 || !(std::fabs(rho) < 1)) return result;

  // Lin's variance with ρc/r written as C_b, so that r = 0 needs no division.
  const Ext rho2 = rho * rho, u2 = u * u, q = 1 - rho2;
  const Ext variance = ((1 - r * r) * accuracy * accuracy / q + 2 * rho2 * accuracy * (1 - rho) * u2 / (q * q) -
                        rho2 * accuracy * accuracy * u2 * u2 / (2 * q * q)) /
                       (count - 2);
  if (!(variance >= 0)) return result;
  const Ext z = boost::math::quantile(boost::math::complement(boost::math::normal_distribution<Ext>(), Ext{alpha} / 2));
  const Ext centre = std::atanh(rho), half = z * std::sqrt(variance);
  result.intervalDefined = true;
  result.interval = {StoreAs<T>(std::tanh(centre - half)), StoreAs<T>(std::tanh(centre + half))};
  return result;
}

template <typename T>
ConcordanceResult<T> Concordance(std::span<const T> standard, std::span<const T> tested, T alpha) {
  const PairedPoints pairs = SortedPairs(standard, tested);
  return Concordance<T>(std::span<const SlopePoint>(pairs), alpha);
}

template ConcordanceResult<float> Concordance<float>(std::span<const SlopePoint>, float, const ParallelFor&,
                                                    PointScale);
template ConcordanceResult<double> Concordance<double>(std::span<const SlopePoint>, double, const ParallelFor&,
                                                      PointScale);
template ConcordanceResult<float> Concordance<float>(std::span<const float>, std::span<const float>, float);
template ConcordanceResult<double> Concordance<double>(std::span<const double>, std::span<const double>, double);

}  // namespace errscope
