#include "member_values.h"

#include <pybind11/stl.h>

#include <variant>

#include "results/csv_document.h"
#include "results/schema.h"
#include "results/shown_text.h"

namespace errscope::python {

namespace py = pybind11;

namespace {

// numpy.float32 and errscope.Interval, held for the process's life.
PyObject* float32Type = nullptr;
PyObject* intervalType = nullptr;

py::object Number(double value, Precision precision) {
  if (precision == Precision::Double) return py::float_(value);
  return py::reinterpret_borrow<py::object>(float32Type)(value);
}

template <typename Item>
py::tuple TupleOf(const std::vector<Item>& items) {
  py::tuple tuple(items.size());
  for (std::size_t k = 0; k < items.size(); ++k) tuple[k] = py::cast(items[k]);
  return tuple;
}

py::object PythonValue(const MemberValue& value, Precision p) {
  struct Visitor {
    Precision p;
    py::object operator()(std::monostate) const { return py::none(); }
    py::object operator()(double v) const { return Number(v, p); }
    py::object operator()(std::int64_t v) const { return py::int_(v); }
    py::object operator()(const std::string& v) const { return py::str(v); }
    py::object operator()(bool v) const { return py::bool_(v); }
    py::object operator()(const Interval<double>& v) const {
      return py::reinterpret_borrow<py::object>(intervalType)(Number(v.lower, p), Number(v.upper, p));
    }
    py::object operator()(const std::vector<std::int64_t>& v) const { return TupleOf(v); }
    py::object operator()(const std::vector<std::string>& v) const { return TupleOf(v); }
    py::object operator()(const NumberList& v) const {
      py::tuple tuple(v.size());
      for (std::size_t k = 0; k < v.size(); ++k) tuple[k] = v[k] ? (*this)(*v[k]) : py::none();
      return tuple;
    }
    py::object operator()(const IntervalList& v) const {
      py::tuple tuple(v.size());
      for (std::size_t k = 0; k < v.size(); ++k) tuple[k] = v[k] ? (*this)(*v[k]) : py::none();
      return tuple;
    }
  };
  return std::visit(Visitor{p}, value);
}

}  // namespace

void RegisterInterval(py::module_& module) {
  float32Type = py::object(py::module_::import("numpy").attr("float32")).release().ptr();
  py::object interval = py::module_::import("collections")
                            .attr("namedtuple")("Interval", py::make_tuple("lower", "upper"),
                                                py::arg("module") = "errscope");
  interval.attr("__doc__") = "A closed interval [lower, upper] of an estimate.";
  intervalType = interval.release().ptr();
  module.add_object("Interval", py::handle(intervalType));
}

py::list MemberTable() {
  py::list table;
  for (const Member& member : ResultMembers())
    table.append(py::make_tuple(member.path, py::cast(CsvColumnsOf(member)), MemberTypeName(member.type), member.meaning));
  return table;
}

py::list OptionalGroupPaths() {
  py::list paths;
  for (const OptionalGroup& group : OptionalGroups()) paths.append(py::str(group.path.data(), group.path.size()));
  return paths;
}

py::tuple MemberValues(const AnalysisResult& result) {
  const AnalysisResult shown = WithDocumentTexts(result);
  const std::span<const Member> members = ResultMembers();
  py::tuple values(members.size());
  for (std::size_t k = 0; k < members.size(); ++k) values[k] = PythonValue(members[k].value(shown), shown.precision);
  return values;
}

py::tuple GroupsPresent(const AnalysisResult& result) {
  const std::span<const OptionalGroup> groups = OptionalGroups();
  py::tuple present(groups.size());
  for (std::size_t k = 0; k < groups.size(); ++k) present[k] = py::bool_(groups[k].present(result));
  return present;
}

py::list CsvRowValues(const AnalysisResult& result) {
  const AnalysisResult shown = WithDocumentTexts(result);
  py::list row;
  for (const Member& member : ResultMembers()) {
    if (member.column.empty()) continue;
    const MemberValue value = member.value(shown);
    if (const auto* interval = std::get_if<Interval<double>>(&value)) {
      row.append(Number(interval->lower, shown.precision));
      row.append(Number(interval->upper, shown.precision));
    } else if (member.type == MemberType::Interval) {
      row.append(py::none());
      row.append(py::none());
    } else if (member.type == MemberType::Wholes || member.type == MemberType::Texts ||
               member.type == MemberType::Numbers || member.type == MemberType::Intervals) {
      for (const std::string& cell : CsvCellsOf(member, value, shown.precision)) row.append(py::str(cell));
    } else {
      row.append(PythonValue(value, shown.precision));
    }
  }
  return row;
}

}  // namespace errscope::python
