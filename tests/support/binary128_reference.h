#pragma once
// An independent reference for the double-precision kernels: their
// definitions computed literally in binary128 (__float128: a 113-bit
// significand, 34 decimal digits), from the same double inputs.  Nothing here
// calls the code under test; the only functions it needs beyond the four
// operations, the square root, exp and ln 2, it writes out below.
#include <cstddef>
#include <span>

namespace errscope::reference {

using Quad = __float128;

Quad Sqrt(Quad x);

// The mean, each addition rounded to binary128.
Quad Mean(std::span<const double> values);

// Σ (e − mean)², both passes in binary128.
Quad SquaredDeviations(std::span<const double> values);

// The sample standard deviation, divisor n − 1, by the two passes above.
Quad StdDev(std::span<const double> values);

// The mean of sorted values without the `trim` smallest and largest.
Quad TrimmedMean(std::span<const double> sorted, std::size_t trim);

// The jackknife standard deviation, literally: n leave-one-out series, the
// standard deviation of each (divisor n − 2) by two passes of its own, the
// pseudo-values n·s − (n − 1)·s₋ⱼ and their mean.  O(n²): for small n.
Quad LiteralJackknife(std::span<const double> values);

// The same from centred sums in O(n): Q₋ⱼ = Q − n/(n − 1)·dⱼ², the
// pseudo-values formed as above.  Its cancellations cost binary128 a few
// digits of its 34, none of the 16 a double has, as long as no value holds
// nearly all of Q.
Quad CentredJackknife(std::span<const double> values);

// The correlation coefficient of x and y, both centred on their means.
Quad Correlation(std::span<const double> x, std::span<const double> y);

// Plotting position i (1..n): 1 − 0.5^(1/n) for i = 1, 0.5^(1/n) for i = n,
// (i − 0.3175)/(n + 0.365) between, as (10000·i − 3175)/(10000·n + 3650).
Quad PlottingPosition(std::size_t i, std::size_t n);

// |value − reference| / |reference| (|value| when the reference is 0).
double RelativeError(double value, Quad reference);

}  // namespace errscope::reference
