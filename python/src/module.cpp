// errscope._errscope: the analysis for the errscope package.  The package
// (python/errscope) turns the caller's data into arrays and these objects
// into dataclasses and frames; everything the analysis decides, and every
// document it writes, comes from the library.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

#include "analysis/agreement.h"
#include "analysis/analyse.h"
#include "core/precision.h"
#include "failures.h"
#include "held_analysis.h"
#include "member_values.h"
#include "results/csv_document.h"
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

Precision PrecisionNamed(const std::string& name) {
  for (const Precision p : {Precision::Single, Precision::Double})
    if (name == PrecisionName(p)) return p;
  throw py::value_error("precision must be \"single\" or \"double\", not \"" + name + "\"");
}

DemingWeighting WeightingNamed(const std::string& name) {
  for (const DemingWeighting w : {DemingWeighting::Unweighted, DemingWeighting::Weighted})
    if (name == DemingWeightingName(w)) return w;
  throw py::value_error("deming must be \"unweighted\" or \"weighted\", not \"" + name + "\"");
}

// A choice of the limits of agreement by the word the library names it by.
template <typename Choice>
Choice Named(const std::string& option, const std::string& name, std::optional<Choice> (*named)(std::string_view),
             const char* words) {
  if (const std::optional<Choice> choice = named(name)) return *choice;
  throw py::value_error(option + " must be " + words + ", not \"" + name + "\"");
}

MissingValueRule MissingRuleNamed(const std::string& name) {
  if (name == "stop") return MissingValueRule::Stop;
  if (name == "skip") return MissingValueRule::Skip;
  throw py::value_error("missing must be \"stop\" or \"skip\", not \"" + name + "\"");
}

// The package's call: the series as (array, field number, name), the options
// as analyse takes them.
py::list AnalyseFromPython(const py::array& standard, int standardField, const std::string& standardName,
                           const std::vector<std::tuple<py::array, int, std::string>>& tested,
                           const std::string& precision, double normalityLevel, double level, double confidence,
                           double proportion, bool agreement, double demingRatio, const std::string& missing,
                           unsigned threads, const std::string& source, const std::vector<double>& decisionLevels,
                           std::size_t bootstrap, std::uint64_t seed, const std::string& deming,
                           const std::string& difference, const std::string& against, const std::string& replicates,
                           const std::optional<py::array_t<std::uint32_t, py::array::c_style>>& subjects) {
  AnalysisOptions options;
  options.precision = PrecisionNamed(precision);
  options.normalityLevel = normalityLevel;
  options.twoSidedLevel = level;
  options.confidence = confidence;
  options.proportion = proportion;
  options.agreement = agreement;
  options.demingRatio = demingRatio;
  options.regressions.decisionLevels = decisionLevels;
  options.regressions.bootstrapResamples = bootstrap;
  options.regressions.bootstrapSeed = seed;
  options.regressions.deming = WeightingNamed(deming);
  options.missing = MissingRuleNamed(missing);
  options.threads = threads;
  options.difference =
      Named<DifferenceScale>("difference", difference, &DifferenceScaleNamed, "\"absolute\", \"percent\" or \"ratio\"");
  options.against = Named<DifferenceReference>("against", against, &DifferenceReferenceNamed,
                                               "\"standard\" or \"mean\"");
  options.replicates =
      Named<ReplicateModel>("replicates", replicates, &ReplicateModelNamed, "\"fixed\" or \"varying\"");
  // The package's subject numbers, read in place while the analysis runs.
  if (subjects) options.subjects = {subjects->data(), static_cast<std::size_t>(subjects->shape(0))};
  std::vector<ArraySeries> testedSeries;
  for (const auto& [values, field, name] : tested) testedSeries.push_back({values, {field, name}});
  py::list analyses;
  for (auto& held : AnalyseArrays({standard, {standardField, standardName}}, testedSeries, options, source))
    analyses.append(py::cast(std::move(held)));
  return analyses;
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

  py::class_<HeldAnalysis>(m, "Analysis")
      .def("member_values", [](const HeldAnalysis& h) { return MemberValues(h.analysis.result); })
      .def("groups_present", [](const HeldAnalysis& h) { return GroupsPresent(h.analysis.result); })
      .def("csv_row_values", [](const HeldAnalysis& h) { return CsvRowValues(h.analysis.result); })
      .def("sorted_errors", &SortedErrors)
      .def("figure", &DrawFigure, py::arg("path"), py::arg("width"), py::arg("height"))
      // Where the analysis read the values: the caller's array when it was read in place.
      .def_property_readonly("standard_read", [](const HeldAnalysis& h) { return Address(h.analysis.standardRead); })
      .def_property_readonly("tested_read", [](const HeldAnalysis& h) { return Address(h.analysis.testedRead); });

  m.def("analyse", &AnalyseFromPython, py::arg("standard"), py::arg("standard_field"), py::arg("standard_name"),
        py::arg("tested"), py::arg("precision"), py::arg("normality_level"), py::arg("level"),
        py::arg("confidence"), py::arg("proportion"), py::arg("agreement"), py::arg("deming_ratio"),
        py::arg("missing"), py::arg("threads"), py::arg("source"), py::arg("decision_levels"), py::arg("bootstrap"),
        py::arg("seed"), py::arg("deming"), py::arg("difference"), py::arg("against"), py::arg("replicates"),
        py::arg("subjects"));
  m.def("members", &MemberTable);
  m.def("optional_groups", &OptionalGroupPaths);
  m.def("csv_columns", &CsvColumns);
  m.def("json_document", [](const std::vector<const HeldAnalysis*>& analyses) {
    return JsonDocument(ResultsOf(analyses));
  });
  m.def("csv_document", [](const std::vector<const HeldAnalysis*>& analyses) {
    return CsvDocument(ResultsOf(analyses), true);
  });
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
