#pragma once
// What the regressions of the agreement measures are asked for beyond their
// lines: the bias at decision levels, bootstrap intervals and the Deming
// regression's weighting.  Every face sets them through AnalysisOptions.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace errscope {

// The Deming regression's errors: of a constant variance (Deming's own
// regression), or proportional to the level (Linnet's weighted regression).
enum class DemingWeighting { Unweighted, Weighted };

constexpr std::string_view DemingWeightingName(DemingWeighting w) {
  return w == DemingWeighting::Weighted ? "weighted" : "unweighted";
}

inline constexpr std::size_t MaximumDecisionLevels = 100;
inline constexpr std::size_t MaximumBootstrapResamples = 1000000;
inline constexpr std::uint64_t DefaultBootstrapSeed = 1;
// Seeds are whole numbers that JSON holds exactly.
inline constexpr std::uint64_t MaximumBootstrapSeed = 9223372036854775807ULL;

struct RegressionOptions {
  std::vector<double> decisionLevels;  // finite, at most MaximumDecisionLevels, in the order given
  std::size_t bootstrapResamples = 0;  // 0: no bootstrap
  std::uint64_t bootstrapSeed = DefaultBootstrapSeed;
  DemingWeighting deming = DemingWeighting::Unweighted;
};

}  // namespace errscope
