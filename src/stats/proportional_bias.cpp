#include "stats/proportional_bias.h"

#include <cmath>
#include <vector>

#include <boost/math/distributions/students_t.hpp>

#include "core/arith.h"
#include "core/contract.h"
#include "stats/level_difference_moments.h"
#include "stats/paired_moments.h"
#include "stats/paired_points.h"
#include "stats/parallel_sort.h"

namespace errscope {

template <typename T>
ProportionalBiasResult<T> ProportionalBias(std::span<const SlopePoint> pairs, const PairedMoments& m, T alpha,
                                           const ParallelFor& parallel, bool lineOnly, DifferenceReference reference,
                                           PointScale scale) {
  ERRSCOPE_EXPECTS(alpha > 0 && alpha < 1);
  ERRSCOPE_EXPECTS(m.n == pairs.size());
  ProportionalBiasResult<T> result;
  const std::size_t n = pairs.size();
  if (n < 3) return result;
  const auto d = [&](std::size_t i) { return Ext{DifferenceOf<T>(pairs[i], scale)}; };
  const auto x = [&](std::size_t i) { return Ext{StoredLevelOf<T>(pairs[i], reference, scale)}; };
  if (m.constantX) return result;

  const Ext slope = m.sxy / m.sxx;
  const Ext intercept = m.meanY - slope * m.meanX;
  if (lineOnly) {
    result.defined = true;
    result.slope = StoreAs<T>(slope);
    result.intercept = StoreAs<T>(intercept);
    return result;
  }
  // The residuals from their own deviations, so that a close fit loses
  // nothing to the cancellation of Σd'² − slope·Σx'd'.
  const std::array<Ext, 1> squares = BlockedSums<1>(
      n,
      [&](std::size_t i) {
        const Ext residual = (d(i) - m.meanY) - slope * (x(i) - m.meanX);
        return std::array<Ext, 1>{residual * residual};
      },
      parallel);
  const Ext df = static_cast<Ext>(n - 2);
  const Ext s2 = squares[0] / df;
  const Ext slopeSe = std::sqrt(s2 / m.sxx);
  const Ext interceptSe = std::sqrt(s2 * (1 / static_cast<Ext>(n) + m.meanX * m.meanX / m.sxx));
  const boost::math::students_t_distribution<Ext> student(df);
  const Ext t = boost::math::quantile(boost::math::complement(student, Ext{alpha} / 2));
  Ext p;
  if (slopeSe > 0)
    p = 2 * boost::math::cdf(boost::math::complement(student, std::fabs(slope) / slopeSe));
  else
    p = slope == 0 ? 1 : 0;

  result.defined = true;
  result.slope = StoreAs<T>(slope);
  result.intercept = StoreAs<T>(intercept);
  result.slopeStandardError = StoreAs<T>(slopeSe);
  result.interceptStandardError = StoreAs<T>(interceptSe);
  result.residualStandardDeviation = StoreAs<T>(std::sqrt(s2));
  result.degreesOfFreedom = StoreAs<T>(df);
  result.tValue = StoreAs<T>(t);
  result.slopeInterval = {StoreAs<T>(slope - t * slopeSe), StoreAs<T>(slope + t * slopeSe)};
  result.interceptInterval = {StoreAs<T>(intercept - t * interceptSe), StoreAs<T>(intercept + t * interceptSe)};
  result.pValue = StoreAs<T>(p);
  result.significant = p < alpha;
  return result;
}

template <typename T>
ProportionalBiasResult<T> ProportionalBias(std::span<const SlopePoint> pairs, T alpha, const ParallelFor& parallel,
                                           bool lineOnly, DifferenceReference reference, PointScale scale) {
  ERRSCOPE_EXPECTS(alpha > 0 && alpha < 1);
  return ProportionalBias<T>(pairs, LevelDifferenceMoments<T>(pairs, reference, scale, parallel), alpha, parallel,
                             lineOnly, reference, scale);
}

template <typename T>
ProportionalBiasResult<T> ProportionalBias(std::span<const T> standard, std::span<const T> tested, T alpha) {
  const PairedPoints pairs = SortedPairs(standard, tested);
  return ProportionalBias<T>(std::span<const SlopePoint>(pairs), alpha);
}

// At a scale the keys are the whole numbers x and |y − x|, exact as
// doubles: their ties are those of the decimals.
template <typename T>
KendallTauResult<T> Heteroscedasticity(std::span<const SlopePoint> pairs, T alpha, const ParallelFor& parallel,
                                       DifferenceReference reference, PointScale scale) {
  // At a scale the keys are the whole numbers X (or X + Y, twice the mean)
  // and |Y − X|, exact as doubles: their ties are those of the decimals.
  if (scale.scaled() && reference == DifferenceReference::Standard)
    return KendallTauOfSorted<T, double>(
        pairs.size(), [&](std::size_t i) { return pairs[i].x; },
        [&](std::size_t i) { return std::fabs(pairs[i].y - pairs[i].x); }, alpha, parallel);
  if (scale.scaled()) {
    struct Whole {
      double level, absolute;
    };
    std::vector<Whole> wholes(pairs.size());
    for (std::size_t i = 0; i < pairs.size(); ++i)
      wholes[i] = {pairs[i].x + pairs[i].y, std::fabs(pairs[i].y - pairs[i].x)};
    ParallelSort(std::span<Whole>(wholes), [](const Whole& a, const Whole& b) { return a.level < b.level; },
                 parallel);
    return KendallTauOfSorted<T, double>(
        wholes.size(), [&](std::size_t i) { return wholes[i].level; },
        [&](std::size_t i) { return wholes[i].absolute; }, alpha, parallel);
  }
  if (reference == DifferenceReference::Standard)
    return KendallTauOfSorted<T>(
        pairs.size(), [&](std::size_t i) { return static_cast<T>(pairs[i].x); },
        [&](std::size_t i) { return std::fabs(Difference<T>(pairs[i])); }, alpha, parallel);
  // (level, |d|) in ascending order of the level: τ-b counts the same
  // whatever the order within a level.
  struct Item {
    T level, absolute;
  };
  std::vector<Item> items(pairs.size());
  for (std::size_t i = 0; i < pairs.size(); ++i)
    items[i] = {StoredLevelOf<T>(pairs[i], reference), std::fabs(Difference<T>(pairs[i]))};
  ParallelSort(std::span<Item>(items), [](const Item& a, const Item& b) { return a.level < b.level; }, parallel);
  return KendallTauOfSorted<T>(
      items.size(), [&](std::size_t i) { return items[i].level; }, [&](std::size_t i) { return items[i].absolute; },
      alpha, parallel);
}

template <typename T>
KendallTauResult<T> Heteroscedasticity(std::span<const T> standard, std::span<const T> tested, T alpha) {
  const PairedPoints pairs = SortedPairs(standard, tested);
  return Heteroscedasticity<T>(std::span<const SlopePoint>(pairs), alpha);
}

template ProportionalBiasResult<float> ProportionalBias<float>(std::span<const SlopePoint>, float, const ParallelFor&,
                                                               bool, DifferenceReference, PointScale);
template ProportionalBiasResult<double> ProportionalBias<double>(std::span<const SlopePoint>, double,
                                                                 const ParallelFor&, bool, DifferenceReference,
                                                                 PointScale);
template ProportionalBiasResult<float> ProportionalBias<float>(std::span<const SlopePoint>, const PairedMoments&, float,
                                                               const ParallelFor&, bool, DifferenceReference,
                                                               PointScale);
template ProportionalBiasResult<double> ProportionalBias<double>(std::span<const SlopePoint>, const PairedMoments&,
                                                                 double, const ParallelFor&, bool, DifferenceReference,
                                                                 PointScale);
template KendallTauResult<float> Heteroscedasticity<float>(std::span<const SlopePoint>, float, const ParallelFor&,
                                                          DifferenceReference, PointScale);
template KendallTauResult<double> Heteroscedasticity<double>(std::span<const SlopePoint>, double,
                                                            const ParallelFor&, DifferenceReference, PointScale);
template ProportionalBiasResult<float> ProportionalBias<float>(std::span<const float>, std::span<const float>, float);
template ProportionalBiasResult<double> ProportionalBias<double>(std::span<const double>, std::span<const double>,
                                                                 double);
template KendallTauResult<float> Heteroscedasticity<float>(std::span<const float>, std::span<const float>, float);
template KendallTauResult<double> Heteroscedasticity<double>(std::span<const double>, std::span<const double>, double);

}  // namespace errscope
