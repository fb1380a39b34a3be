#pragma once
// The figure files of a run: --plot's FILE itself for one analysis; with
// several tested fields one file per field, FILE's stem, a hyphen and the
// field's number; with --by one file per group (and field), FILE's stem, a
// hyphen and the group's name made safe for a file name: its letters, digits,
// '.', '_', '+' and '-' kept, every other byte '_', at most 64 bytes, and
// unique among the run's files ignoring letter case (a second "a_b" is
// "a_b-2"), so that no figure overwrites another, on a file system that
// ignores case too.
#include <span>
#include <string>
#include <vector>

#include "analysis/result.h"

namespace errscope {

std::vector<std::string> FigurePaths(const std::string& plot, std::span<const FieldLabel> tested);

// By group, then by tested field.
std::vector<std::vector<std::string>> GroupFigurePaths(const std::string& plot, std::span<const std::string> groups,
                                                       std::span<const FieldLabel> tested);

}  // namespace errscope
