#include "stats/centred_jackknife.h"

#include <cmath>

#include "core/contract.h"
#include "stats/centred_moments.h"

namespace errscope {

namespace {

// Q₋ⱼ summed afresh: the squared deviations of the values other than
// values[j] from their own mean, (Σ e − eⱼ)/(n − 1), in scaled units.
double LeaveOneOutSquares(std::span<const double> values, const CentredMoments& m, std::size_t j) {
  DoubleDouble sum = m.sum;
  Accumulate(sum, -values[j] * m.scale);
  const DoubleDouble mean = Quotient(Normalised(sum.hi, sum.lo), static_cast<double>(values.size() - 1));
  return BlockedSum(values.size(), [&](std::size_t i) {
           if (i == j) return 0.0;
           const double d = (values[i] * m.scale - mean.hi) - mean.lo;
           return d * d;
         }).value();
}

}  // namespace

JackknifeResult<double> CentredJackknife(std::span<const double> values, const JackknifeProgress& progress,
                                         const ParallelFor& parallel) {
  ERRSCOPE_EXPECTS(values.size() >= 3);
  const CentredMoments m = CentreSeries(values, parallel);
  const double q = m.squares;
  if (q == 0) {
    if (progress) progress(static_cast<int>(values.size()));
    return {0, 0};
  }
  const double n = static_cast<double>(values.size());
  const double s = std::sqrt(q / (n - 1));
  const double leaveOneOutFactor = n / (n - 1);
  const DoubleDouble corrections = ParallelBlockedSum(
      values.size(),
      [&](std::size_t j) {
        const double d = m.deviation(values[j]);
        const double d2 = d * d;
        double qj = q - leaveOneOutFactor * d2;
        if (qj < 0.5 * q) qj = LeaveOneOutSquares(values, m, j);
        const double sj = std::sqrt(qj / (n - 2));
        return (n * d2 - q) / ((n - 2) * (s + sj));
      },
      parallel,
      [&](std::size_t done) {
        if (progress) progress(static_cast<int>(done));
      });
  const double jackknife = s + Quotient(corrections, n).value();
  return {Unscaled(s, m.scale), Unscaled(jackknife, m.scale)};
}

}  // namespace errscope
