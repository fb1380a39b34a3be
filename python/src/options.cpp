#include "options.h"

#include <pybind11/stl.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/agreement.h"
#include "core/precision.h"

namespace errscope::python {

namespace py = pybind11;

namespace {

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

template <typename T>
T Get(const py::dict& options, const char* key) {
  return options[key].cast<T>();
}

}  // namespace

AnalysisOptions OptionsOf(const py::dict& o) {
  AnalysisOptions options;
  options.precision = PrecisionNamed(Get<std::string>(o, "precision"));
  options.normalityLevel = Get<double>(o, "normality_level");
  options.twoSidedLevel = Get<double>(o, "level");
  options.confidence = Get<double>(o, "confidence");
  options.proportion = Get<double>(o, "proportion");
  options.agreement = Get<bool>(o, "agreement");
  options.demingRatio = Get<double>(o, "deming_ratio");
  options.regressions.decisionLevels = Get<std::vector<double>>(o, "decision_levels");
  options.regressions.bootstrapResamples = Get<std::size_t>(o, "bootstrap");
  options.regressions.bootstrapSeed = Get<std::uint64_t>(o, "seed");
  options.regressions.deming = WeightingNamed(Get<std::string>(o, "deming"));
  options.missing = MissingRuleNamed(Get<std::string>(o, "missing"));
  options.threads = Get<unsigned>(o, "threads");
  options.difference = Named<DifferenceScale>("difference", Get<std::string>(o, "difference"),
                                              &DifferenceScaleNamed, "\"absolute\", \"percent\" or \"ratio\"");
  options.against = Named<DifferenceReference>("against", Get<std::string>(o, "against"),
                                               &DifferenceReferenceNamed, "\"standard\" or \"mean\"");
  options.replicates = Named<ReplicateModel>("replicates", Get<std::string>(o, "replicates"), &ReplicateModelNamed,
                                             "\"fixed\" or \"varying\"");
  // The package's subject numbers, read in place while the analysis runs.
  const py::object subjects = o["subjects"];
  if (!subjects.is_none()) {
    const auto array = subjects.cast<py::array_t<std::uint32_t, py::array::c_style>>();
    if (!array.is(subjects)) throw py::type_error("the subjects must be a contiguous uint32 array");
    options.subjects = {array.data(), static_cast<std::size_t>(array.shape(0))};
  }
  return options;
}

}  // namespace errscope::python
