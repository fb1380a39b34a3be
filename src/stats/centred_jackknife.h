#pragma once
// The jackknife standard deviation of a series of doubles in O(n), from
// centred sums, with an error that grows neither with the offset of the
// values nor with their number.
//
// With the mean ē, dⱼ = eⱼ − ē and Q = Σ dᵢ², the values without eⱼ have
//   Q₋ⱼ = Q − n/(n−1)·dⱼ²,   s₋ⱼ = √(Q₋ⱼ/(n−2)),
// and since s² − s₋ⱼ² = (n·dⱼ² − Q)/((n−1)(n−2)), the pseudo-value is
//   n·s − (n−1)·s₋ⱼ = s + (n·dⱼ² − Q)/((n−2)(s + s₋ⱼ)).
// Written as the difference it cancels, and an error of one rounding in s₋ⱼ
// comes out multiplied by n; written as the sum, each pseudo-value is right to
// a rounding of s, and so is their mean s + (1/n)·Σⱼ (n·dⱼ² − Q)/((n−2)(s + s₋ⱼ)),
// whose corrections are summed compensated.  The deviations are taken from
// the mean in double-double (centred_moments.h).
//
// Q₋ⱼ itself cancels only when one value holds at least half of Q (at most
// two values can); those Q₋ⱼ are summed afresh about the mean of the other
// values, so that a series of equal values but one is right too.
#include <span>

#include "core/parallel_for.h"
#include "stats/jackknife.h"

namespace errscope {

// The jackknife of `values` (any order), the double-precision counterpart of
// PlainJackknife<double>: wholeStdDev is s (divisor n − 1), stdDev the mean of
// the n pseudo-values.  Both are 0 for equal values.  progress(j) is called
// after each block of passes (compensated_sum.h), j the number of passes done,
// ending with n; on `parallel` the blocks are summed on several threads and
// the progress follows as they are combined, with the same bits.  A result
// beyond the double range is "Overflow".  Expects at least 3 finite values.
JackknifeResult<double> CentredJackknife(std::span<const double> values, const JackknifeProgress& progress = {},
                                         const ParallelFor& parallel = {});

}  // namespace errscope
