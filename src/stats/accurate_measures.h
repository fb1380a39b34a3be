#pragma once
// The accuracy measures of one error series in double precision, each by a
// method whose error grows neither with the offset of the errors nor with
// their number: compensated sums (compensated_sum.h), deviations from the
// mean in double-double (centred_moments.h), the jackknife from centred sums
// (centred_jackknife.h).  The half-widths s·t/√n and s·t·√(1/n + 1) follow
// from these with WithHalfWidths<double>, which carries them in extended
// precision and rounds once.  Each takes an optional ParallelFor: its sums
// are then computed on several threads with the same bits.
#include <cstddef>
#include <span>

#include "core/parallel_for.h"

#include "stats/accuracy_measures.h"
#include "stats/jackknife.h"

namespace errscope {

// The mean of `values`, from their compensated sum.  Expects at least one.
double AccurateMean(std::span<const double> values, const ParallelFor& parallel = {});

// The sample standard deviation, divisor n − 1, from the centred sum of
// squares; 0 for equal values.  A result beyond the double range is
// "Overflow".  Expects at least 2 values.
double CentredStdDev(std::span<const double> values, const ParallelFor& parallel = {});

// The number of values cut from each end of a sorted series of n: n/10
// rounded half up, at least 1, in whole numbers (⌊(n + 5)/10⌋).  The single
// path's rule, n·0.1f + 0.5 in extended precision, gives the same count up to
// n = 6.7·10^7, beyond which 0.1f's excess of 1.5·10^-9 adds up to a tenth.
std::size_t TrimCountOf(std::size_t n);

// The mean of a sorted series without its TrimCountOf(n) smallest and largest
// values, from their compensated sum.  Expects at least 3 values.
double AccurateTrimmedMean(std::span<const double> sortedValues, const ParallelFor& parallel = {});

// The normal-theory measures, the double-precision counterpart of
// NormalAccuracyMeasures<double>: the mean, CentredStdDev and the half-widths
// with the Student t value t.  Expects at least 2 errors.
AccuracyMeasures<double> AccurateNormalMeasures(std::span<const double> errors, double t,
                                                const ParallelFor& parallel = {});

// The distribution-free measures, the double-precision counterpart of
// DistributionFreeAccuracyMeasures<double>: AccurateTrimmedMean, the
// CentredJackknife standard deviation (its progress passed on) and the
// half-widths with t.  Expects at least 3 errors, sorted ascending.
AccuracyMeasures<double> AccurateDistributionFreeMeasures(std::span<const double> sortedErrors, double t,
                                                          const JackknifeProgress& progress = {},
                                                          const ParallelFor& parallel = {});

}  // namespace errscope
