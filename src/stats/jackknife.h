#pragma once
// The jackknife standard deviation of a series: n leave-one-out passes, pass
// j summing every value but the j-th in index order into single-precision
// sums S1 and S2, each step rounded to single, then the mean of the
// pseudo-values n·s − (n − 1)·s(j).  The single-precision results depend on
// that order of accumulation, so every method below gives the bits of the
// literal passes, only sooner.
#include <functional>
#include <span>
#include <type_traits>

#include "stats/normal_measures.h"

namespace errscope {

// Called after pass j (1..n) of the jackknife.
using JackknifeProgress = std::function<void(int j)>;

enum class JackknifeMethod {
  Literal,       // every pass summed afresh: n·(n − 1) steps
  SharedPrefix,  // pass j continues from the running sums of the values before j: about n²/2 steps
  Vector,        // shared prefix, 8 passes per AVX2 register; SharedPrefix on a processor without AVX2 and FMA
};

// Vector where the processor has AVX2 and FMA, else SharedPrefix.
JackknifeMethod FastestJackknifeMethod();

template <typename T>
struct BasicJackknifeResult {
  T wholeStdDev = 0;  // s of the whole series, divisor n − 1
  T stdDev = 0;       // the mean of the pseudo-values, 0 when it comes out below zero
};
using JackknifeResult = BasicJackknifeResult<float>;

// The jackknife of `values` (any order; the program passes them sorted).
// progress(j) is called after pass j, for j = 1..n in order.  A sum that
// overflows fails with "Overflow" exactly where the literal passes do: the
// whole-series sums come first, then the passes, the progress of the passes
// before the failing one having been reported.  When `passSums` is not empty
// it must hold n elements and receives the sums of every pass (element j
// without values[j]).  Expects at least 3 values.
JackknifeResult Jackknife(std::span<const float> values, const JackknifeProgress& progress = {},
                          JackknifeMethod method = FastestJackknifeMethod(), std::span<SeriesSums> passSums = {});

// The jackknife written once over the value type T (float or double), plainly:
// the leave-one-out sums of pass j either summed afresh in index order
// (Literal: n·(n − 1) steps, for float the bits of Jackknife()), or as the sums
// of the values before j plus the sums of the values after j, each run kept
// in T (PrefixSuffix: 2n steps; the command line's double precision uses it,
// where a leave-one-out sum then differs from the literal one by a rounding
// of the last place or two).  The same failures and progress as Jackknife().
enum class PlainPasses { Literal, PrefixSuffix };
template <typename T>
BasicJackknifeResult<T> PlainJackknife(std::span<const std::type_identity_t<T>> values,
                                       const JackknifeProgress& progress = {},
                                       PlainPasses passes = PlainPasses::PrefixSuffix);

}  // namespace errscope
