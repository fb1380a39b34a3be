#include "stats/deming_regression.h"

#include <cmath>
#include <limits>
#include <optional>

#include <boost/math/distributions/students_t.hpp>

#include "core/arith.h"
#include "core/contract.h"
#include "stats/paired_moments.h"
#include "stats/paired_points.h"

namespace errscope {

// With a = λq − u and root = √(a² + 4λp²), (a + root)/(2λp) for a ≥ 0 and
// the equal 2p/(root − a) for a < 0.
std::optional<Ext> DemingSlopeOf(Ext u, Ext q, Ext p, Ext lambda) {
  const Ext a = lambda * q - u;
  const Ext root = std::sqrt(a * a + 4 * lambda * p * p);
  if (a >= 0) {
    if (p == 0) return std::nullopt;
    return (a + root) / (2 * lambda * p);
  }
  return 2 * p / (root - a);
}

// Within the rounding of its terms of 0 it is 0 (the remaining points have
// no spread, or no covariance, that extended precision can tell from none).
Ext LeaveOut(Ext total, Ext part) {
  const Ext rest = total - part;
  const Ext noise = 32 * std::numeric_limits<Ext>::epsilon() * (std::fabs(total) + std::fabs(part));
  return std::fabs(rest) <= noise ? 0 : rest;
}

template <typename T>
DemingResult<T> DemingRegression(std::span<const SlopePoint> pairs, T errorRatio, T alpha, const ParallelFor& parallel,
                                 bool lineOnly, PointScale pointScale) {
  ERRSCOPE_EXPECTS(errorRatio > 0);
  ERRSCOPE_EXPECTS(alpha > 0 && alpha < 1);
  DemingResult<T> result;
  const std::size_t n = pairs.size();
  if (n < 3) return result;
  const auto x = [&](std::size_t i) { return Ext{ValueOf<T>(pairs[i].x, pointScale)}; };
  const auto y = [&](std::size_t i) { return Ext{ValueOf<T>(pairs[i].y, pointScale)}; };
  const PairedMoments m = PairedMomentsOf(n, x, y, parallel);
  const Ext lambda = errorRatio;
  const std::optional<Ext> slope = DemingSlopeOf(m.sxx, m.syy, m.sxy, lambda);
  if (!slope) return result;
  const Ext intercept = m.meanY - *slope * m.meanX;
  result.defined = true;
  result.slope = StoreAs<T>(*slope);
  result.intercept = StoreAs<T>(intercept);
  result.line.slope = *slope;
  result.line.intercept = intercept;
  result.line.centre = m.meanX;
  result.line.pairs = n;
  if (lineOnly) return result;

  // Leaving out pair j changes the sums about the means by n/(n − 1) times
  // its own deviations' products and the means by its deviation/(n − 1), so
  // each estimate takes O(1).  They are taken as differences from the
  // full estimates, summed twice (mean, then spread about it).
  const Ext count = static_cast<Ext>(n), scale = count / (count - 1);
  const auto leaveOut = [&](std::size_t j, Ext& slopeShift, Ext& interceptShift) {
    const Ext dx = x(j) - m.meanX, dy = y(j) - m.meanY;
    const std::optional<Ext> b =
        DemingSlopeOf(LeaveOut(m.sxx, scale * dx * dx), LeaveOut(m.syy, scale * dy * dy),
                      LeaveOut(m.sxy, scale * dx * dy), lambda);
    if (!b) return false;
    slopeShift = *b - *slope;
    interceptShift = (m.meanY - dy / (count - 1)) - *b * (m.meanX - dx / (count - 1)) - intercept;
    return true;
  };
  SetJackknifeIntervals<T>(result, leaveOut, alpha, parallel);
  return result;
}

template <typename T>
void SetJackknifeIntervals(DemingResult<T>& result, const LeaveOneOutShift& leaveOut, T alpha,
                           const ParallelFor& parallel) {
  const std::size_t n = result.line.pairs;
  const Ext count = static_cast<Ext>(n), scale = count / (count - 1), centre = result.line.centre;
  // The shifts and the estimates that have none (a vertical or
  // undetermined line), then the squares about the shifts' means.
  const std::array<Ext, 3> shifts = BlockedSums<3>(
      n,
      [&](std::size_t j) {
        Ext db = 0, da = 0;
        const bool defined = leaveOut(j, db, da);
        return std::array<Ext, 3>{db, da, defined ? Ext{0} : Ext{1}};
      },
      parallel);
  if (shifts[2] != 0) return;
  const Ext slopeMean = shifts[0] / count, interceptMean = shifts[1] / count;
  // The line at the centre, v = a + b·x̄, shifts by δa + δb·x̄.
  const Ext valueMean = interceptMean + slopeMean * centre;
  const std::array<Ext, 4> squares = BlockedSums<4>(
      n,
      [&](std::size_t j) {
        Ext db = 0, da = 0;
        leaveOut(j, db, da);
        const Ext dv = (da + db * centre) - valueMean;
        return std::array<Ext, 4>{(db - slopeMean) * (db - slopeMean), (da - interceptMean) * (da - interceptMean),
                                  dv * dv, dv * (db - slopeMean)};
      },
      parallel);
  const Ext slopeSe = std::sqrt(squares[0] / scale);
  const Ext interceptSe = std::sqrt(squares[1] / scale);
  const Ext t = boost::math::quantile(
      boost::math::complement(boost::math::students_t_distribution<Ext>(count - 2), Ext{alpha} / 2));
  const Ext slope = result.line.slope, intercept = result.line.intercept;
  result.intervalsDefined = true;
  result.line.slopeSquares = squares[0];
  result.line.valueSquares = squares[2];
  result.line.crossProducts = squares[3];
  result.line.t = t;
  result.slopeStandardError = StoreAs<T>(slopeSe);
  result.interceptStandardError = StoreAs<T>(interceptSe);
  result.slopeInterval = {StoreAs<T>(slope - t * slopeSe), StoreAs<T>(slope + t * slopeSe)};
  result.interceptInterval = {StoreAs<T>(intercept - t * interceptSe), StoreAs<T>(intercept + t * interceptSe)};
}

template <typename T>
DemingResult<T> DemingRegression(std::span<const T> standard, std::span<const T> tested, T errorRatio, T alpha) {
  const PairedPoints pairs = SortedPairs(standard, tested);
  return DemingRegression<T>(std::span<const SlopePoint>(pairs), errorRatio, alpha);
}

template DemingResult<float> DemingRegression<float>(std::span<const SlopePoint>, float, float, const ParallelFor&,
                                                     bool, PointScale);
template DemingResult<double> DemingRegression<double>(std::span<const SlopePoint>, double, double,
                                                       const ParallelFor&, bool, PointScale);
template DemingResult<float> DemingRegression<float>(std::span<const float>, std::span<const float>, float, float);
template void SetJackknifeIntervals<float>(DemingResult<float>&, const LeaveOneOutShift&, float, const ParallelFor&);
template void SetJackknifeIntervals<double>(DemingResult<double>&, const LeaveOneOutShift&, double,
                                            const ParallelFor&);
template DemingResult<double> DemingRegression<double>(std::span<const double>, std::span<const double>, double,
                                                       double);

}  // namespace errscope
