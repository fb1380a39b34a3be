#pragma once
// The leave-one-out sums behind Jackknife(), one function per method, for
// jackknife.cpp and the tests.  Each fills out[j] (out.size() == values.size())
// with the sums of every value but values[j] and returns false instead when a
// sum overflows or meets a value that is not finite (out is then incomplete);
// Jackknife() then repeats the passes literally, so that the failure comes
// where theirs does.  All but PrefixSuffixPassSums give the bits of the
// literal passes.
//
// The passes are independent once each knows the sums of the values before
// its own, and every pass adds its values in index order whichever group it
// is computed in; so on a ParallelFor the passes run in groups on several
// threads, each group started from the sums of the values before it
// (computed once, in order), with the bits of one thread.
#include <cstddef>
#include <span>
#include <vector>

#include "core/parallel_for.h"
#include "stats/normal_measures.h"

namespace errscope::jackknife {

// Every pass summed afresh, four passes side by side so that their
// independent additions overlap in the floating-point unit.
template <typename T>
bool LiteralPassSums(std::span<const T> values, std::span<SeriesSums<T>> out, const ParallelFor& parallel = {});

// Pass j continues from the sums of values[0 .. j−1], which every pass after
// the (j−1)-th shares, so each is computed once.  Exact by construction: the
// steps are the literal ones, only not repeated.
template <typename T>
bool SharedPrefixPassSums(std::span<const T> values, std::span<SeriesSums<T>> out, const ParallelFor& parallel = {});

// The sums of the values before j plus the sums of the values after j, each
// run kept in T: 2n steps, where a leave-one-out sum differs from the literal
// one by a rounding of the last place or two.
template <typename T>
bool PrefixSuffixPassSums(std::span<const T> values, std::span<SeriesSums<T>> out);

// Whether the processor has what VectorPassSums needs: AVX2 and FMA.
bool VectorPassesSupported();

// Whether VectorPassSums adds a square by the exact scalar step where the
// fused multiply-add could round differently.  Off only to show, in the
// tests, that the guard is needed.
enum class SquareGuard { On, Off };

// Single precision only: the shared-prefix passes, 8 per AVX2 register, the
// left-out value replaced by +0 in its own lane.  S1 + e is one
// single-precision addition, as the extended step rounds it; S2 + e·e is a
// fused multiply-add except at the steps GuardedSquareSteps names.  The
// shared-prefix passes instead where the processor lacks AVX2 or FMA, and,
// with the guard on, for a series HasTinyValue finds.
bool VectorPassSums(std::span<const float> values, std::span<SeriesSums<float>> out,
                    SquareGuard guard = SquareGuard::On, const ParallelFor& parallel = {});

// The indices i whose square the vector passes add by the exact scalar step:
// e(i) ≠ 0 and e(i)² (rounded to single) at least 2^39 times the second
// largest of the rounded squares before it, a lower bound of every pass's S2
// there.  An extended-precision S2 + e·e can round differently from the fused
// one only when S2 < 2^-39·e² (the argument heads jackknife_vector.cpp).
std::vector<std::size_t> GuardedSquareSteps(std::span<const float> values);

// Whether a non-zero value below 2^-63 in magnitude (its square below the
// normal single range) sends the series to the shared-prefix passes whole:
// squares that round to 0 leave the guard no lower bound, and it would then
// name nearly every step.
bool HasTinyValue(std::span<const float> values);

}  // namespace errscope::jackknife
