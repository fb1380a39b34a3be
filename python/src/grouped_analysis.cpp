#include "grouped_analysis.h"

#include <memory>
#include <utility>

#include "analysis/analyse_groups.h"
#include "analysis/failure.h"
#include "array_series.h"

namespace errscope::python {

namespace py = pybind11;

namespace {

// A group's results before they become Python objects (made with the
// interpreter held, after the analysis).
struct DoneGroup {
  std::string name;
  bool failed = false;
  std::uint64_t firstRow = 0;
  std::vector<std::unique_ptr<HeldAnalysis>> analyses;
};

// The library's numbering of the groups' texts, in the order first seen.
NumberedGroups Numbered(const ArrayGroups& groups) {
  const auto codes = groups.codes.unchecked<1>();
  const auto size = static_cast<std::int64_t>(groups.texts.size());
  for (py::ssize_t i = 0; i < codes.shape(0); ++i)
    if (codes(i) < -1 || codes(i) >= size) throw py::value_error("a group's code is out of range");
  return NumberGroups(static_cast<std::size_t>(codes.shape(0)), [&](std::size_t i) -> std::optional<std::string_view> {
    const std::int64_t code = codes(static_cast<py::ssize_t>(i));
    if (code < 0) return std::nullopt;
    return groups.texts[static_cast<std::size_t>(code)];
  });
}

// The views of a group's own values, in the order standard, tested….
ValuesSpan ViewOf(const std::variant<std::vector<float>, std::vector<double>>& held) {
  return std::visit([](const auto& v) -> ValuesSpan { return std::span(v.data(), v.size()); }, held);
}

}  // namespace

py::list AnalyseArrayGroups(const ArraySeries& standard, const std::vector<ArraySeries>& tested,
                            const ArrayGroups& groups, const AnalysisOptions& options, const std::string& source) {
  const NamedSeries standardSeries{standard.label, ValuesOf(standard.values)};
  std::vector<NamedSeries> testedSeries;
  for (const ArraySeries& t : tested) testedSeries.push_back({t.label, ValuesOf(t.values)});
  const std::size_t n = std::visit([](const auto& span) { return span.size(); }, standardSeries.values);
  if (groups.rows && static_cast<std::size_t>(groups.rows->shape(0)) != n)
    throw py::value_error("the rows differ in length from the series");
  const std::uint64_t* rows = groups.rows ? groups.rows->data() : nullptr;

  DataSource dataSource;
  dataSource.name = source;
  dataSource.notes = groups.notes;
  if (rows) {
    dataSource.lineOf = [rows](std::size_t i) { return static_cast<std::size_t>(rows[i]) + 1; };
    dataSource.linesAreRows = true;
  }
  // Kept for the figure's second analysis, which draws no repeated-measures
  // limits: the subjects' array is the caller's and may not outlive the call.
  AnalysisOptions kept = options;
  kept.subjects = {};

  const NumberedGroups numbered = Numbered(groups);
  std::vector<DoneGroup> done;
  {
    py::gil_scoped_release release;
    const Grouping grouping{groups.by, numbered.groupOf, numbered.names};
    AnalyseGroups(standardSeries, testedSeries, grouping, options, dataSource, [&](GroupAnalyses& group) {
      DoneGroup one{numbered.names[group.group], group.failed, 0, {}};
      if (!group.observations.empty())
        one.firstRow = rows ? rows[group.observations.front()] : group.observations.front();
      const auto values = std::make_shared<const GroupValues>(std::move(group.values));
      for (std::size_t k = 0; k < group.analyses.size(); ++k) {
        auto held = std::make_unique<HeldAnalysis>();
        held->analysis = std::move(group.analyses[k]);
        held->options = kept;
        held->source = dataSource;
        held->source.lineOf = nullptr;  // the rows are the caller's: the figure names none
        held->source.group = held->analysis.result.group;
        held->valuesHeld = !group.failed;
        if (!group.failed) {
          held->groupValues = values;
          held->standard = {standardSeries.label, ViewOf((*values)[0])};
          held->tested = {testedSeries[k].label, ViewOf((*values)[k + 1])};
        }
        one.analyses.push_back(std::move(held));
      }
      done.push_back(std::move(one));
    });
  }
  py::list answer;
  for (DoneGroup& group : done) {
    py::list analyses;
    for (auto& held : group.analyses) analyses.append(py::cast(std::move(held)));
    answer.append(py::make_tuple(group.name, group.failed, group.firstRow, analyses));
  }
  return answer;
}

}  // namespace errscope::python
