#pragma once
// The jackknife standard deviation of a series: n leave-one-out passes, pass
// j summing every value but the j-th in index order into sums S1 and S2 held
// in the value type T, each step rounded to T, then the mean of the
// pseudo-values n·s − (n − 1)·s(j).  The single-precision results depend on
// that order of accumulation, so every method but PrefixSuffix gives the bits
// of the literal passes, only sooner.
#include <functional>
#include <span>

#include "core/parallel_for.h"
#include "stats/normal_measures.h"

namespace errscope {

// Called after pass j (1..n) of the jackknife.
using JackknifeProgress = std::function<void(int j)>;

enum class JackknifeMethod {
  Literal,       // every pass summed afresh: n·(n − 1) steps
  SharedPrefix,  // pass j continues from the running sums of the values before j: about n²/2 steps
  Vector,        // single precision only: shared prefix, 8 passes per AVX2 register
                 // (SharedPrefix on a processor without AVX2 and FMA)
  PrefixSuffix,  // the sums before j plus the sums after j: 2n steps, not the literal bits
};

// Single precision: Vector where the processor has AVX2 and FMA, else
// SharedPrefix.  Double precision: PrefixSuffix.
template <typename T>
JackknifeMethod FastestJackknifeMethod();

template <typename T>
struct JackknifeResult {
  T wholeStdDev = 0;  // s of the whole series, divisor n − 1
  T stdDev = 0;       // the mean of the pseudo-values, 0 when it comes out below zero
};

// The jackknife of `values` (any order; the program passes them sorted).
// progress(j) is called after pass j, for j = 1..n in order.  A sum that
// overflows fails with "Overflow" exactly where the literal passes do: the
// whole-series sums come first, then the passes, the progress of the passes
// before the failing one having been reported.  When `passSums` is not empty
// it must hold n elements and receives the sums of every pass (element j
// without values[j]).  On `parallel` the passes of every method but
// PrefixSuffix run in groups on several threads, each pass in its own order,
// with the same bits; the progress follows once they are summed.  Expects at
// least 3 values.
template <typename T>
JackknifeResult<T> Jackknife(std::span<const T> values, const JackknifeProgress& progress = {},
                             JackknifeMethod method = FastestJackknifeMethod<T>(),
                             std::span<SeriesSums<T>> passSums = {}, const ParallelFor& parallel = {});

}  // namespace errscope
