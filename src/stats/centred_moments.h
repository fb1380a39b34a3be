#pragma once
// The centre and the spread of a series of doubles, by methods whose error
// grows neither with the series' offset nor with its length: the mean from a
// compensated sum (compensated_sum.h), kept in double-double, and the sum of
// squared deviations from that mean in a second pass.
//
// The one-pass difference S2 − S1²/n loses every digit a common offset takes
// (errors of 10^8 with a spread of 0.035 leave it nothing).  Deviations from a
// mean rounded to a double are not enough either: the rounding δ of the mean
// (about 10^-8 there) enters a leave-one-out sum as 2·d·δ.  With the mean's low
// part subtracted too, each deviation is the exact one to a rounding of its
// own size.
#include <cstddef>
#include <span>

#include "core/parallel_for.h"
#include "stats/compensated_sum.h"

namespace errscope {

// The power of two that brings the largest magnitude among `values` into
// [0.5, 1) (1 when all are zero).  Multiplying by it is exact, and in those
// units squares and sums of squares neither overflow nor underflow, whatever
// the magnitude of the values.  Expects finite values.  On `parallel` in
// parts whose maxima are combined (a maximum is exact in any order).
double ScaleOf(std::span<const double> values, const ParallelFor& parallel = {});

// Moments of a series in scaled units: every field is the value for the
// series multiplied by `scale`, its square by scale².
struct CentredMoments {
  std::size_t count = 0;
  double scale = 1;    // ScaleOf(values)
  DoubleDouble sum;    // Σ e·scale, compensated
  DoubleDouble mean;   // sum / count
  double squares = 0;  // Q = Σ d², the squared deviations from the mean, compensated

  // The deviation of a value from the mean, (e·scale − mean.hi) − mean.lo.
  double deviation(double e) const { return (e * scale - mean.hi) - mean.lo; }
};

// Two passes after the scale: the compensated sum, then the squared
// deviations, each a ParallelBlockedSum on `parallel` (the same bits for
// every number of threads).  Expects at least one value.
CentredMoments CentreSeries(std::span<const double> values, const ParallelFor& parallel = {});

// A value in scaled units back in the units of the series, x / scale (exact);
// a result beyond the double range is "Overflow".
double Unscaled(double x, double scale);

}  // namespace errscope
