#pragma once
// One analysis per group (errscope.analyse's by=), through the library's
// AnalyseGroups: the package hands over each observation's group as a
// number into the groups' texts (the values of `by` written as text), the
// library numbers the texts in the order first seen, analyses each group on
// its own observations, and records a group that fails.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "held_analysis.h"

namespace errscope::python {

struct ArrayGroups {
  // Each observation's index into `texts`, or −1 where its group is missing.
  pybind11::array_t<std::int64_t, pybind11::array::c_style> codes;
  std::vector<std::string> texts;
  FieldLabel by;  // the column the groups come from (number 0: an array)
  // The observations' rows from 0 in a larger frame they are part of (the
  // messages and the rows left out name those rows); none: their own.
  std::optional<pybind11::array_t<std::uint64_t, pybind11::array::c_style>> rows;
  std::vector<std::string> notes;  // for every group's result, before the library's own
};

// Each group in the order first seen: (its text, whether it failed, the row
// from 0 of its first observation, its analyses by tested series).  The
// interpreter is released while the groups are analysed.
pybind11::list AnalyseArrayGroups(const ArraySeries& standard, const std::vector<ArraySeries>& tested,
                                  const ArrayGroups& groups, const AnalysisOptions& options,
                                  const std::string& source);

}  // namespace errscope::python
