#pragma once
// Limits of agreement with several pairs per subject (Bland and Altman
// 2007), from the variance components of the differences d = tested −
// standard, with the MOVER confidence intervals of Zou (2013).
//
// Replicates whose true value varies (pairs taken together, the subject's
// value changing between them; Bland and Altman 2007, §4): the one-way
// analysis of variance of d by subject, MSb and MSw with n − 1 and N − n
// degrees of freedom (n subjects, N pairs, m_i pairs of subject i),
// σ²w = MSw, σ²b = (MSb − MSw)/m0 with m0 = (N² − Σm_i²)/((n − 1)·N), the
// bias the mean of all N differences; the variance of one difference is
// σ² = σ²b + σ²w = MSb/m0 + (1 − 1/m0)·MSw.
//
// Replicates of one true value (§3; Bland and Altman 1999, §5.2): the bias
// the mean of the subjects' mean differences d̄_i, s²d their variance, s²x
// and s²y the within-subject variances of the standard and of the tested
// method (pooled, N − n degrees of freedom), mh the harmonic mean of the
// m_i; σ² = s²d + (1 − 1/mh)·(s²x + s²y), between σ²b = s²d − (s²x + s²y)/mh
// and within σ²w = s²x + s²y.
//
// The limits are bias ± z·σ.  Their intervals (Zou 2013): σ² is a sum of
// mean squares c_k·S_k with ν_k degrees of freedom, whose bounds by the
// method of variance estimates recovery are σ² ∓ √Σ(c_k·S_k·(1 − ν_k/χ²))²
// with χ² the chi-square quantiles 1 − alpha/2 (lower) and alpha/2 (upper);
// the bias's interval is Student's t with n − 1 degrees of freedom, on the
// standard error √(s²d/n) (one true value) or
// √(max(σ²b, 0)·Σm_i²/N² + σ²w/N) (varying; √(MSb/N) when balanced); the
// limit bias + z·σ then lies in
//   [L − √((bias − l)² + z²(σ − √l₂)²), L + √((u − bias)² + z²(√u₂ − σ)²)]
// with (l, u) the bias's bounds and (l₂, u₂) those of σ², and bias − z·σ
// likewise with the roles of l₂ and u₂ exchanged.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/interval.h"
#include "core/parallel_for.h"
#include "stats/paired_points.h"
#include "core/uninitialised_allocator.h"

namespace errscope {

enum class ReplicateModel { Fixed, Varying };  // one true value per subject, or a value that varies

// A pair with its subject's number.
struct SubjectPoint {
  std::uint32_t subject;
  double x, y;
};
using SubjectPoints = std::vector<SubjectPoint, UninitialisedAllocator<SubjectPoint>>;

// The pairs (standard[i], tested[i]) with subject[i], sorted by subject,
// then x, then y (−0 read as +0), on `parallel`.
template <typename T>
SubjectPoints GroupedBySubject(std::span<const T> standard, std::span<const T> tested,
                               std::span<const std::uint32_t> subject, const ParallelFor& parallel = {});

template <typename T>
struct RepeatedMeasuresResult {
  // False for fewer than 2 subjects; every number is then 0.
  bool defined = false;
  std::size_t subjects = 0, pairs = 0;
  T bias = 0;
  Interval<T> biasInterval;
  T betweenVariance = 0;             // σ²b (may be below 0: an estimate, not clipped)
  bool withinDefined = false;        // some subject has two pairs or more
  T withinVariance = 0;              // σ²w
  T standardWithinVariance = 0;      // s²x, one true value only
  T testedWithinVariance = 0;        // s²y, one true value only
  T standardDeviation = 0;           // σ
  T z = 0;
  T lower = 0, upper = 0;
  Interval<T> lowerInterval, upperInterval;
};

// The limits over the pairs grouped by subject (GroupedBySubject), at the
// two-sided level alpha.  A subject's sums run over its pairs in their
// sorted order and the subjects' summaries are summed in the order of their
// values, so the result has the same bits whatever the order of the rows and
// the numbers the subjects were given.  A subject with one pair counts (in
// n, N, the between-subject terms and mh); with no subject of two pairs the
// within-subject terms are left out.  Pairs of whole numbers at a scale
// (the decimals written, grouped from them) give the differences as the
// exact decimal ones rounded once and the values as T holds them.
template <typename T>
RepeatedMeasuresResult<T> RepeatedMeasuresLimits(std::span<const SubjectPoint> grouped, ReplicateModel model, T alpha,
                                                 const ParallelFor& parallel = {}, PointScale scale = {});

}  // namespace errscope
