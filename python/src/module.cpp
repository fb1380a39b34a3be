// errscope._errscope: the analysis for the errscope package.  The package
// (python/errscope) turns the caller's data into arrays and these objects
// into dataclasses and frames; everything the analysis decides, and every
// document it writes, comes from the library.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

#include "analysis/agreement.h"
#include "analysis/analyse.h"
#include "analysis/analyse_groups.h"
#include "core/precision.h"
#include "failures.h"
#include "grouped_analysis.h"
#include "held_analysis.h"
#include "member_values.h"
#include "merged_kernels.h"
#include "options.h"
#include "result_state.h"
#include "results/csv_document.h"
#include "results/html_document.h"
#include "results/json_document.h"
#include "results/screen_document.h"
#include "timing.h"

namespace errscope::python {

namespace py = pybind11;

namespace {

std::vector<AnalysisResult> ResultsOf(const std::vector<const HeldAnalysis*>& analyses) {
  std::vector<AnalysisResult> results;
  for (const HeldAnalysis* held : analyses) results.push_back(held->analysis.result);
  return results;
}

// The package's call: the series as (array, field number, name), the options
// as analyse takes them (options.h).
py::list AnalyseFromPython(const py::array& standard, int standardField, const std::string& standardName,
                           const std::vector<std::tuple<py::array, int, std::string>>& tested,
                           const py::dict& options, const std::string& source) {
  std::vector<ArraySeries> testedSeries;
  for (const auto& [values, field, name] : tested) testedSeries.push_back({values, {field, name}});
  py::list analyses;
  for (auto& held : AnalyseArrays({standard, {standardField, standardName}}, testedSeries, OptionsOf(options), source))
    analyses.append(py::cast(std::move(held)));
  return analyses;
}

// The package's grouped call: as AnalyseFromPython, and the groups (ArrayGroups).
py::list AnalyseGroupsFromPython(const py::array& standard, int standardField, const std::string& standardName,
                                 const std::vector<std::tuple<py::array, int, std::string>>& tested,
                                 const py::dict& options, const std::string& source, const ArrayGroups& groups) {
  std::vector<ArraySeries> testedSeries;
  for (const auto& [values, field, name] : tested) testedSeries.push_back({values, {field, name}});
  return AnalyseArrayGroups({standard, {standardField, standardName}}, testedSeries, groups, OptionsOf(options),
                            source);
}

// A held analysis rebuilt from its result's state: no values, no series.
std::unique_ptr<HeldAnalysis> HeldFromState(const py::bytes& state) {
  auto held = std::make_unique<HeldAnalysis>();
  held->analysis.result = ResultFromState(std::string_view(state));
  held->valuesHeld = false;
  return held;
}

std::uintptr_t Address(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

}  // namespace

}  // namespace errscope::python

PYBIND11_MODULE(_errscope, m) {
  using namespace errscope;
  using namespace errscope::python;
  m.doc() = "The analysis of the errscope package (use the package, not this module).";
  RegisterFailures(m);
  RegisterInterval(m);
  RegisterMergedKernels(m);

  py::class_<HeldAnalysis>(m, "Analysis")
      .def("member_values", [](const HeldAnalysis& h) { return MemberValues(h.analysis.result); })
      .def("groups_present", [](const HeldAnalysis& h) { return GroupsPresent(h.analysis.result); })
      .def("csv_row_values", [](const HeldAnalysis& h) { return CsvRowValues(h.analysis.result); })
      .def("sorted_errors", &SortedErrors)
      .def("figure", &DrawFigure, py::arg("path"), py::arg("width"), py::arg("height"))
      // Where the analysis read the values: the caller's array when it was read in place.
      .def_property_readonly("standard_read", [](const HeldAnalysis& h) { return Address(h.analysis.standardRead); })
      .def_property_readonly("tested_read", [](const HeldAnalysis& h) { return Address(h.analysis.testedRead); })
      .def_property_readonly("values_held", [](const HeldAnalysis& h) { return h.valuesHeld; })
      // Pickled as its result alone (result_state.h), for Dask's workers.
      .def(py::pickle([](const HeldAnalysis& h) { return py::bytes(ResultState(h.analysis.result)); },
                      &HeldFromState));

  m.def("analyse", &AnalyseFromPython, py::arg("standard"), py::arg("standard_field"), py::arg("standard_name"),
        py::arg("tested"), py::arg("options"), py::arg("source"));
  m.def(
      "analyse_groups",
      [](const py::array& standard, int standardField, const std::string& standardName,
         const std::vector<std::tuple<py::array, int, std::string>>& tested, const py::dict& options,
         const std::string& source, const py::array_t<std::int64_t, py::array::c_style>& codes,
         const std::vector<std::string>& texts, int byField, const std::string& byName,
         const std::optional<py::array_t<std::uint64_t, py::array::c_style>>& rows,
         const std::vector<std::string>& notes) {
        return AnalyseGroupsFromPython(standard, standardField, standardName, tested, options, source,
                                       {codes, texts, {byField, byName}, rows, notes});
      },
      py::arg("standard"), py::arg("standard_field"), py::arg("standard_name"), py::arg("tested"),
      py::arg("options"), py::arg("source"), py::arg("codes"), py::arg("texts"), py::arg("by_field"),
      py::arg("by_name"), py::arg("rows"), py::arg("notes"));
  // The note of observations without a group left out, as every group's
  // result carries it (for the Dask face, which leaves them out before the groups).
  m.def("ungrouped_note", [](std::size_t count, const std::vector<std::size_t>& firstRows) {
    LeftOutObservations left;
    left.count = count;
    for (std::size_t k = 0; k < firstRows.size() && k < LeftOutObservations::LinesKept; ++k)
      left.firstLines.push_back(firstRows[k] + 1);
    return UngroupedNote(left, DataSource{});
  });
  m.def("members", &MemberTable);
  m.def("optional_groups", &OptionalGroupPaths);
  m.def("csv_columns", &CsvColumns);
  m.def("json_document", [](const std::vector<const HeldAnalysis*>& analyses) {
    return JsonDocument(ResultsOf(analyses));
  });
  m.def("csv_document", [](const std::vector<const HeldAnalysis*>& analyses) {
    return CsvDocument(ResultsOf(analyses), true);
  });
  m.def("html_document", &HtmlPage);
  m.def("screen_document", [](const std::vector<const HeldAnalysis*>& analyses) {
    return ScreenDocument(ResultsOf(analyses));
  });
  // For bench/python only.
  m.def(
      "_time_analyse",
      [](const py::array& standard, const py::array& tested, int repeats, unsigned threads, bool asCommandLine) {
        return TimeAnalyse(standard, tested, repeats, {threads, asCommandLine});
      },
      py::arg("standard"), py::arg("tested"), py::arg("repeats"), py::kw_only(), py::arg("threads"),
      py::arg("as_command_line"));
}
