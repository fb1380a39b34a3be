#include "stats/bootstrap.h"

#include <numeric>
#include <utility>

#include "core/contract.h"
#include "stats/philox_generator.h"

namespace errscope {

namespace {

constexpr std::uint64_t GroupingStream = ~std::uint64_t{0};

// The group of each pair: itself up to the groups' number, else its place
// in a random permutation modulo the number of groups.
std::vector<std::uint32_t> GroupsOf(std::size_t n, std::uint64_t seed, std::size_t groups) {
  std::vector<std::uint32_t> group(n);
  if (n <= groups) {
    std::iota(group.begin(), group.end(), 0u);
    return group;
  }
  std::vector<std::uint32_t> order(n);
  std::iota(order.begin(), order.end(), 0u);
  PhiloxStream stream(seed, GroupingStream);
  for (std::size_t i = n - 1; i > 0; --i) std::swap(order[i], order[stream.below(i + 1)]);
  for (std::size_t k = 0; k < n; ++k) group[order[k]] = static_cast<std::uint32_t>(k % groups);
  return group;
}

}  // namespace

std::vector<std::uint32_t> ResampleCounts(std::size_t n, std::uint64_t seed, std::uint64_t r) {
  std::vector<std::uint32_t> counts(n, 0);
  PhiloxStream stream(seed, r);
  for (std::size_t k = 0; k < n; ++k) ++counts[stream.below(n)];
  return counts;
}

BootstrapResult BootstrapIntervals(std::span<const SlopePoint> pairs, std::span<const double> estimates,
                                   const SampleStatistics& statistics, const BootstrapPlan& plan, Ext alpha,
                                   const ParallelFor& parallel) {
  const std::size_t n = pairs.size(), b = plan.resamples, k = estimates.size();
  ERRSCOPE_EXPECTS(n >= 1 && b >= 1);
  const std::size_t groups = std::min(n, BootstrapJackknifeGroups);
  const std::vector<std::uint32_t> group = GroupsOf(n, plan.seed, groups);
  // Rows 0 … B − 1 the resamples, B … B + groups − 1 the jackknife's.
  std::vector<double> rows((b + groups) * k);
  parallel.run(b + groups, [&](std::size_t task) {
    std::vector<SlopePoint> sample;
    sample.reserve(n);
    if (task < b) {
      const std::vector<std::uint32_t> counts = ResampleCounts(n, plan.seed, task);
      for (std::size_t i = 0; i < n; ++i) sample.insert(sample.end(), counts[i], pairs[i]);
    } else {
      const std::uint32_t left = static_cast<std::uint32_t>(task - b);
      for (std::size_t i = 0; i < n; ++i)
        if (group[i] != left) sample.push_back(pairs[i]);
    }
    statistics(sample, std::span<double>(rows).subspan(task * k, k));
  });
  BootstrapResult result;
  result.jackknifeSamples = groups;
  std::vector<double> replicates(b), jackknife(groups);
  for (std::size_t s = 0; s < k; ++s) {
    for (std::size_t r = 0; r < b; ++r) replicates[r] = rows[r * k + s];
    for (std::size_t g = 0; g < groups; ++g) jackknife[g] = rows[(b + g) * k + s];
    result.intervals.push_back(BcaIntervalOf(estimates[s], replicates, jackknife, alpha));
  }
  return result;
}

}  // namespace errscope
