#include "stats/limits_of_agreement.h"

#include <cmath>
#include <vector>

#include <boost/math/distributions/non_central_t.hpp>
#include <boost/math/distributions/normal.hpp>
#include <boost/math/distributions/students_t.hpp>

#include "core/arith.h"
#include "core/contract.h"
#include "stats/paired_moments.h"
#include "stats/paired_points.h"

namespace errscope {

namespace {

// The limits of n ≥ 2 differences from their mean and their sum of squares
// about it.
template <typename T>
LimitsOfAgreementResult<T> LimitsFrom(std::size_t n, Ext mean, Ext squares, T alpha) {
  LimitsOfAgreementResult<T> result;
  result.pairs = n;
  const Ext count = static_cast<Ext>(n);
  const Ext sd = std::sqrt(squares / (count - 1));
  const Ext tail = Ext{alpha} / 2;
  const Ext z = boost::math::quantile(boost::math::complement(boost::math::normal_distribution<Ext>(), tail));
  const Ext lower = mean - z * sd, upper = mean + z * sd;

  // Quantiles of noncentral t; without spread every interval is a point and
  // they are not needed.
  Ext tLow = 0, tHigh = 0;
  if (sd > 0) {
    const boost::math::non_central_t_distribution<Ext> nct(count - 1, z * std::sqrt(count));
    tLow = boost::math::quantile(nct, tail);
    tHigh = boost::math::quantile(boost::math::complement(nct, tail));
  }
  const Ext unit = sd / std::sqrt(count);
  const Ext t = boost::math::quantile(boost::math::complement(boost::math::students_t_distribution<Ext>(count - 1), tail));
  const Ext approximate = t * sd * std::sqrt(3 / count);

  result.defined = true;
  result.bias = StoreAs<T>(mean);
  result.standardDeviation = StoreAs<T>(sd);
  result.z = StoreAs<T>(z);
  result.lower = StoreAs<T>(lower);
  result.upper = StoreAs<T>(upper);
  result.lowerExact = {StoreAs<T>(mean - tHigh * unit), StoreAs<T>(mean - tLow * unit)};
  result.upperExact = {StoreAs<T>(mean + tLow * unit), StoreAs<T>(mean + tHigh * unit)};
  result.lowerApproximate = {StoreAs<T>(lower - approximate), StoreAs<T>(lower + approximate)};
  result.upperApproximate = {StoreAs<T>(upper - approximate), StoreAs<T>(upper + approximate)};
  return result;
}

// The limits of the n differences value(i).
template <typename T, typename Value>
LimitsOfAgreementResult<T> LimitsOf(std::size_t n, Value value, T alpha, const ParallelFor& parallel) {
  if (n < 2) {
    LimitsOfAgreementResult<T> result;
    result.pairs = n;
    return result;
  }
  const PairedMoments m = PairedMomentsOf(n, value, value, parallel);
  return LimitsFrom<T>(n, m.meanX, m.sxx, alpha);
}

// The limits of log ratios as ratios: every number but the standard
// deviation (of the log ratio) taken to its exponential.
template <typename T>
void AsRatios(LimitsOfAgreementResult<T>& r) {
  const auto ratio = [](T& v) { v = StoreAs<T>(std::exp(Ext{v})); };
  for (T* v : {&r.bias, &r.lower, &r.upper, &r.lowerExact.lower, &r.lowerExact.upper, &r.upperExact.lower,
               &r.upperExact.upper, &r.lowerApproximate.lower, &r.lowerApproximate.upper, &r.upperApproximate.lower,
               &r.upperApproximate.upper})
    ratio(*v);
}

}  // namespace

template <typename T>
LimitsOfAgreementResult<T> LimitsOfAgreement(std::span<const SlopePoint> pairs, T alpha, const ParallelFor& parallel,
                                             DifferenceScale scale, DifferenceReference reference, PointScale points) {
  ERRSCOPE_EXPECTS(alpha > 0 && alpha < 1);
  if (scale == DifferenceScale::Absolute)
    return LimitsOf<T>(pairs.size(), [&](std::size_t i) { return Ext{DifferenceOf<T>(pairs[i], points)}; }, alpha,
                       parallel);
  const std::vector<T> d = ScaledDifferences<T>(pairs, scale, reference, points);
  LimitsOfAgreementResult<T> result = LimitsOf<T>(d.size(), [&](std::size_t i) { return Ext{d[i]}; }, alpha, parallel);
  result.leftOut = pairs.size() - d.size();
  if (result.defined && scale == DifferenceScale::Ratio) AsRatios(result);
  return result;
}

template <typename T>
LimitsOfAgreementResult<T> AbsoluteLimitsOfAgreement(const PairedMoments& levelDifference, T alpha) {
  ERRSCOPE_EXPECTS(alpha > 0 && alpha < 1);
  const PairedMoments& m = levelDifference;
  if (m.n < 2) {
    LimitsOfAgreementResult<T> result;
    result.pairs = m.n;
    return result;
  }
  return LimitsFrom<T>(m.n, m.meanY, m.syy, alpha);
}

template <typename T>
LimitsOfAgreementResult<T> LimitsOfAgreement(std::span<const T> standard, std::span<const T> tested, T alpha) {
  const PairedPoints pairs = SortedPairs(standard, tested);
  return LimitsOfAgreement<T>(std::span<const SlopePoint>(pairs), alpha);
}

template LimitsOfAgreementResult<float> LimitsOfAgreement<float>(std::span<const SlopePoint>, float, const ParallelFor&,
                                                                 DifferenceScale, DifferenceReference, PointScale);
template LimitsOfAgreementResult<double> LimitsOfAgreement<double>(std::span<const SlopePoint>, double,
                                                                   const ParallelFor&, DifferenceScale,
                                                                   DifferenceReference, PointScale);
template LimitsOfAgreementResult<float> AbsoluteLimitsOfAgreement<float>(const PairedMoments&, float);
template LimitsOfAgreementResult<double> AbsoluteLimitsOfAgreement<double>(const PairedMoments&, double);
template LimitsOfAgreementResult<float> LimitsOfAgreement<float>(std::span<const float>, std::span<const float>, float);
template LimitsOfAgreementResult<double> LimitsOfAgreement<double>(std::span<const double>, std::span<const double>,
                                                                   double);

}  // namespace errscope
