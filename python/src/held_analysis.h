#pragma once
// One analysis as Python holds it: the library's Analysis (its result, its
// sorted series and the values it read) and what it was analysed from, the
// caller's arrays kept alive while the values read may point into them.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "results/html_document.h"

#include "analysis/analyse.h"

namespace errscope::python {

// The values a group's analysis read, which it owns (AnalyseGroups gathers
// them), shared by the group's analyses.
using GroupValues = std::vector<std::variant<std::vector<float>, std::vector<double>>>;

struct HeldAnalysis {
  Analysis analysis;
  pybind11::object standardArray, testedArray;
  std::shared_ptr<const GroupValues> groupValues;  // a group's own values, when the arrays are not the caller's
  NamedSeries standard, tested;  // views of those arrays or values
  AnalysisOptions options;
  DataSource source;
  // False where the analysis came without its values (a result rebuilt
  // from its state, as Dask's workers send it): no series, no figure.
  bool valuesHeld = true;
};

struct ArraySeries {
  pybind11::array values;
  FieldLabel label;
};

// Analyse on the arrays, the interpreter released while it runs: one
// analysis for each tested series.
std::vector<std::unique_ptr<HeldAnalysis>> AnalyseArrays(const ArraySeries& standard,
                                                         const std::vector<ArraySeries>& tested,
                                                         const AnalysisOptions& options, const std::string& source);

// The sorted errors standard − tested of both series and the normal scores of
// the absolute series, as read-only numpy arrays over the analysis's own
// memory, which `self` (the Python object holding the analysis) keeps alive.
pybind11::tuple SortedErrors(pybind11::object self);

// The figure's document, in the format the extension of `path` names (.svg,
// .pdf or .png), of the command line's size unless one is given.  Its lines
// are the agreement measures': an analysis that did not compute them is run
// again with them, as the command line computes them for its figure.  The
// figure module is looked for beside this module (the build tree links it
// there), then where cmake --install puts it.
pybind11::bytes DrawFigure(const HeldAnalysis& held, const std::string& path, std::optional<int> width,
                           std::optional<int> height);

// The command line's page (--format html) of the analyses, each with its
// figure as --format html draws it (none beyond the command line's count of
// figures on a page, none for a group that failed or an analysis without
// its values).
std::string HtmlPage(const std::vector<const HeldAnalysis*>& analyses);

}  // namespace errscope::python
