#pragma once
// Kendall's rank correlation τ-b between two paired series, ties handled,
// counted in O(n log n) by Knight's (1966) merge-sort algorithm.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/parallel_for.h"
#include "core/uninitialised_allocator.h"
#include "stats/total_order_sort.h"

namespace errscope {

template <typename T>
struct KendallTauResult {
  // False for fewer than 3 pairs, or when one series is all ties (τ-b has
  // no denominator); every other field is then 0 and `significant` false.
  bool defined = false;
  T tau = 0;     // τ-b = S / √((n0 − n1)(n0 − n2))
  T z = 0;       // S / √Var(S), the tie-corrected variance of S
  T pValue = 1;  // two-sided, from the normal approximation of z
  bool significant = false;  // pValue < alpha
};

// τ-b between a and b, and the two-sided test of τ = 0 at level alpha
// (0 < alpha < 1).  The p-value is the normal approximation to S with the
// variance corrected for ties in both series (Kendall 1970, eq. 4.4), without
// a continuity correction: what R's cor.test(method = "kendall",
// exact = FALSE) reports.  Ties are equality of the stored values.
template <typename T>
KendallTauResult<T> KendallTau(std::span<const T> a, std::span<const T> b, T alpha);

// A pair as two keys whose order is that of the values (−0 and +0 one key).
struct KendallItem {
  std::uint64_t a, b;
};
using KendallItems = std::vector<KendallItem, UninitialisedAllocator<KendallItem>>;
using KendallKeys = std::vector<std::uint64_t, UninitialisedAllocator<std::uint64_t>>;

template <typename T>
std::uint64_t KendallKey(T value) {
  return TotalOrderKey(static_cast<T>(value + T{0}));  // + 0 turns −0 into +0
}

// τ-b of the pairs given as the keys of b in ascending order of a, with
// startsGroup[i] nonzero where a changes (and at 0): the keys are sorted
// within each group of equal a, then counted by the merge sort (they are
// used up).  On `parallel` the sorts and the merge count run in parts fixed
// by n.
template <typename T>
KendallTauResult<T> KendallTauOfGroups(KendallKeys& b, const std::vector<std::uint8_t>& startsGroup, T alpha,
                                       const ParallelFor& parallel = {});

// τ-b of the pairs (a(i), b(i)), i < n, given in ascending order of a, as
// values of Key (T's own by default): 9 bytes a pair (the keys of b and
// where a changes) and the merge's buffer.
template <typename T, typename Key = T, typename A, typename B>
KendallTauResult<T> KendallTauOfSorted(std::size_t n, A a, B b, T alpha, const ParallelFor& parallel = {}) {
  KendallKeys keys(n);
  std::vector<std::uint8_t> starts(n);
  ForEachPart(parallel, n, std::size_t{1} << 16, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      keys[i] = KendallKey<Key>(b(i));
      starts[i] = i == 0 || KendallKey<Key>(a(i)) != KendallKey<Key>(a(i - 1));
    }
  });
  return KendallTauOfGroups<T>(keys, starts, alpha, parallel);
}

}  // namespace errscope
