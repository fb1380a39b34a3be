#pragma once
// Nonparametric bootstrap intervals of statistics of the pairs: B resamples
// of the n pairs drawn with replacement, each statistic recomputed on each,
// and BCa intervals (stats/bca_interval.h) with the acceleration from a
// jackknife.
//
// Resample r (0 ≤ r < B) draws its n indices from stream r of the seed's
// Philox generator (stats/philox_generator.h), each uniform on [0, n); it
// holds pair i as often as i was drawn, in the pairs' sorted order, so it is
// sorted too and every kernel reads it as it reads the data.  The jackknife
// leaves out one pair at a time up to BootstrapJackknifeGroups pairs; beyond,
// the pairs are dealt into that many groups of equal size (±1) by a random
// permutation (Fisher–Yates, stream 2^64 − 1 of the same generator) and one
// group is left out at a time (the grouped jackknife of Efron and
// Narasimhan 2020, "The automatic construction of bootstrap confidence
// intervals", JCGS 29:608–619).  Resamples and jackknife samples are tasks
// of `parallel`, each computed alone from its stream and written to its own
// row: the intervals are the same bits for every number of threads, and for
// the same seed on every machine.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "core/parallel_for.h"
#include "stats/bca_interval.h"
#include "stats/exact_slope.h"

namespace errscope {

inline constexpr std::size_t BootstrapJackknifeGroups = 100;

struct BootstrapPlan {
  std::size_t resamples = 0;
  std::uint64_t seed = 0;
};

// The statistics of one sample (pairs sorted by (x, y)): out[k] for each k
// (NaN where not defined).  Called on any thread, once per sample.
using SampleStatistics = std::function<void(std::span<const SlopePoint> sortedSample, std::span<double> out)>;

struct BootstrapResult {
  std::size_t jackknifeSamples = 0;  // n up to BootstrapJackknifeGroups pairs, else that many groups
  std::vector<BcaInterval> intervals;  // one per estimate
};

// The BCa interval of each estimate (the statistics of all the pairs) at the
// two-sided level alpha.  Expects at least one resample and one pair.
BootstrapResult BootstrapIntervals(std::span<const SlopePoint> sortedPairs, std::span<const double> estimates,
                                   const SampleStatistics& statistics, const BootstrapPlan& plan, Ext alpha,
                                   const ParallelFor& parallel = {});

// How often resample r holds each pair: what BootstrapIntervals draws.
std::vector<std::uint32_t> ResampleCounts(std::size_t n, std::uint64_t seed, std::uint64_t r);

}  // namespace errscope
