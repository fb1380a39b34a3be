#pragma once
// One analysis per group of observations (the command line's --by, the
// bindings' by =), for every face alike: the groups are numbered in the
// order first seen, each is analysed on its own observations alone, with the
// same options, exactly as Analyse analyses them when given them alone, and
// a group that cannot be analysed (too few observations, a value refused, an
// arithmetic failure) gives a record of its failure while the others go on.
// The groups run side by side on the threads, each with the bits it has on
// one thread.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "analysis/analyse.h"
#include "core/first_seen_names.h"

namespace errscope {

// The group of an observation whose group is missing (an empty value, NA).
inline constexpr std::uint32_t NoGroup = FirstSeenNames::None;

// The observations' groups: each one's group number (or NoGroup), and the
// groups' names by number, in the order first seen.
struct Grouping {
  FieldLabel by;                           // the field the groups come from (0: none, as for arrays)
  std::span<const std::uint32_t> groupOf;  // by observation
  std::span<const std::string> names;      // by group number
};

// Texts numbered in the order first seen, a missing one (none) as NoGroup:
// the groups of a binding's vector.
struct NumberedGroups {
  std::vector<std::uint32_t> groupOf;
  std::vector<std::string> names;
};
NumberedGroups NumberGroups(std::size_t count, const std::function<std::optional<std::string_view>(std::size_t)>& textOf);

// One group's analyses, one per tested series in order.  When the group
// could not be analysed, each is a record of the failure
// (AnalysisResult::failure) and holds no series.
struct GroupAnalyses {
  std::size_t group = 0;  // its number
  bool failed = false;
  std::vector<Analysis> analyses;
  // The group's observations (from 0, ascending), while `take` runs.
  std::span<const std::size_t> observations;
  // The group's values, which the analyses' spans point into when they
  // kept their series.
  std::vector<std::variant<std::vector<float>, std::vector<double>>> values;
};

// Analyses every group of `grouping` (whose groupOf holds one number per
// observation of the series), as Analyse analyses the group's observations
// given alone with DataSource::group set, and hands each group to `take`, in
// group order, on the calling thread, as the groups are done; what take
// leaves is dropped, so that only a few groups' series are held at once.
// An observation whose group is missing stops the analysis, naming it, or
// with MissingValueRule::Skip is left out of every group, and every result
// notes how many were and where.  Refusals of the options and the series
// (CheckAnalysisRequest) and resource failures end the whole analysis as
// AnalysisFailures; `source.leftOut` must be empty (observations left out
// before the grouping belong to no group).  The progress callback reports
// LongStep::Groups.
void AnalyseGroups(const NamedSeries& standard, std::span<const NamedSeries> tested, const Grouping& grouping,
                   const AnalysisOptions& options, const DataSource& source,
                   const std::function<void(GroupAnalyses&)>& take);

}  // namespace errscope
