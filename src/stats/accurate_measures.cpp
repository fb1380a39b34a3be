#include "stats/accurate_measures.h"

#include <algorithm>
#include <cmath>

#include "core/contract.h"
#include "stats/centred_jackknife.h"
#include "stats/centred_moments.h"

namespace errscope {

namespace {

// The mean of the values as a double: the compensated sum in scaled units
// divided in double-double, then unscaled.
double MeanOfScaled(std::span<const double> values, const ParallelFor& parallel) {
  const double scale = ScaleOf(values, parallel);
  const DoubleDouble sum =
      ParallelBlockedSum(values.size(), [&](std::size_t i) { return values[i] * scale; }, parallel);
  return Unscaled(Quotient(sum, static_cast<double>(values.size())).value(), scale);
}

double StdDevOf(const CentredMoments& m) {
  return Unscaled(std::sqrt(m.squares / static_cast<double>(m.count - 1)), m.scale);
}

}  // namespace

double AccurateMean(std::span<const double> values, const ParallelFor& parallel) {
  ERRSCOPE_EXPECTS(!values.empty());
  return MeanOfScaled(values, parallel);
}

double CentredStdDev(std::span<const double> values, const ParallelFor& parallel) {
  ERRSCOPE_EXPECTS(values.size() >= 2);
  return StdDevOf(CentreSeries(values, parallel));
}

std::size_t TrimCountOf(std::size_t n) { return std::max<std::size_t>(1, (n + 5) / 10); }

double AccurateTrimmedMean(std::span<const double> sortedValues, const ParallelFor& parallel) {
  ERRSCOPE_EXPECTS(sortedValues.size() >= 3);
  const std::size_t trim = TrimCountOf(sortedValues.size());
  return MeanOfScaled(sortedValues.subspan(trim, sortedValues.size() - 2 * trim), parallel);
}

AccuracyMeasures<double> AccurateNormalMeasures(std::span<const double> errors, double t,
                                                const ParallelFor& parallel) {
  ERRSCOPE_EXPECTS(errors.size() >= 2);
  const CentredMoments m = CentreSeries(errors, parallel);
  const double bias = Unscaled(m.mean.value(), m.scale);
  return WithHalfWidths<double>(bias, StdDevOf(m), t, static_cast<Ext>(errors.size()));
}

AccuracyMeasures<double> AccurateDistributionFreeMeasures(std::span<const double> sortedErrors, double t,
                                                          const JackknifeProgress& progress,
                                                          const ParallelFor& parallel) {
  ERRSCOPE_EXPECTS(sortedErrors.size() >= 3);
  const double bias = AccurateTrimmedMean(sortedErrors, parallel);
  const double stdDev = CentredJackknife(sortedErrors, progress, parallel).stdDev;
  return WithHalfWidths<double>(bias, stdDev, t, static_cast<Ext>(sortedErrors.size()));
}

}  // namespace errscope
