#include "stats/decision_level_bias.h"

#include <cmath>

#include <boost/math/distributions/students_t.hpp>

#include "core/arith.h"
#include "core/contract.h"
#include "stats/paired_moments.h"

namespace errscope {

template <typename T>
LevelBiases<T> LeastSquaresBiasAt(std::span<const SlopePoint> pairs, std::span<const T> levels, T alpha,
                                  const ParallelFor& parallel, bool valuesOnly, PointScale scale) {
  ERRSCOPE_EXPECTS(alpha > 0 && alpha < 1);
  LevelBiases<T> result;
  const std::size_t n = pairs.size();
  if (n < 3) return result;
  const auto d = [&](std::size_t i) { return Ext{DifferenceOf<T>(pairs[i], scale)}; };
  const auto x = [&](std::size_t i) { return Ext{ValueOf<T>(pairs[i].x, scale)}; };
  const PairedMoments m = PairedMomentsOf(n, x, d, parallel);
  if (m.constantX) return result;
  const Ext slope = m.sxy / m.sxx;
  result.defined = true;
  for (const T level : levels) result.bias.push_back(StoreAs<T>(m.meanY + slope * (Ext{level} - m.meanX)));
  if (valuesOnly) return result;
  const std::array<Ext, 1> squares = BlockedSums<1>(
      n,
      [&](std::size_t i) {
        const Ext residual = (d(i) - m.meanY) - slope * (x(i) - m.meanX);
        return std::array<Ext, 1>{residual * residual};
      },
      parallel);
  const Ext df = static_cast<Ext>(n - 2), s2 = squares[0] / df;
  const Ext t = boost::math::quantile(
      boost::math::complement(boost::math::students_t_distribution<Ext>(df), Ext{alpha} / 2));
  result.intervalsDefined = true;
  for (std::size_t k = 0; k < levels.size(); ++k) {
    const Ext offset = Ext{levels[k]} - m.meanX;
    const Ext value = m.meanY + slope * offset;
    const Ext half = t * std::sqrt(s2 * (1 / static_cast<Ext>(n) + offset * offset / m.sxx));
    result.intervals.push_back({StoreAs<T>(value - half), StoreAs<T>(value + half)});
  }
  return result;
}

template <typename T>
LevelBiases<T> DemingBiasAt(const DemingResult<T>& fit, std::span<const T> levels) {
  LevelBiases<T> result;
  if (!fit.defined) return result;
  const DemingLine& line = fit.line;
  const auto value = [&](T level) { return line.intercept + (line.slope - 1) * Ext{level}; };
  result.defined = true;
  for (const T level : levels) result.bias.push_back(StoreAs<T>(value(level)));
  if (!fit.intervalsDefined) return result;
  result.intervalsDefined = true;
  const Ext count = static_cast<Ext>(line.pairs), scale = count / (count - 1);
  for (const T level : levels) {
    const Ext offset = Ext{level} - line.centre;
    const Ext squares = std::fmax(
        line.valueSquares + 2 * offset * line.crossProducts + offset * offset * line.slopeSquares, Ext{0});
    const Ext half = line.t * std::sqrt(squares / scale);
    result.intervals.push_back({StoreAs<T>(value(level) - half), StoreAs<T>(value(level) + half)});
  }
  return result;
}

template <typename T>
LevelBiases<T> PassingBablokBiasAt(const PassingBablokResult<T>& fit, std::span<const T> levels) {
  LevelBiases<T> result;
  if (!fit.defined || !fit.line) return result;
  result.defined = true;
  for (const T level : levels) result.bias.push_back(RoundBiasAt<T>(*fit.line, level));
  return result;
}

template LevelBiases<float> LeastSquaresBiasAt<float>(std::span<const SlopePoint>, std::span<const float>, float,
                                                      const ParallelFor&, bool, PointScale);
template LevelBiases<double> LeastSquaresBiasAt<double>(std::span<const SlopePoint>, std::span<const double>, double,
                                                        const ParallelFor&, bool, PointScale);
template LevelBiases<float> DemingBiasAt<float>(const DemingResult<float>&, std::span<const float>);
template LevelBiases<double> DemingBiasAt<double>(const DemingResult<double>&, std::span<const double>);
template LevelBiases<float> PassingBablokBiasAt<float>(const PassingBablokResult<float>&, std::span<const float>);
template LevelBiases<double> PassingBablokBiasAt<double>(const PassingBablokResult<double>&,
                                                         std::span<const double>);

}  // namespace errscope
