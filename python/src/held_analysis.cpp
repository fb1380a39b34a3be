#include "held_analysis.h"

#include <dlfcn.h>

#include <filesystem>
#include <type_traits>
#include <variant>

#include "array_series.h"
#include "drawing/figure_module.h"
#include "drawing/figure_request.h"

namespace errscope::python {

namespace py = pybind11;

std::vector<std::unique_ptr<HeldAnalysis>> AnalyseArrays(const ArraySeries& standard,
                                                         const std::vector<ArraySeries>& tested,
                                                         const AnalysisOptions& options, const std::string& source) {
  const NamedSeries standardSeries{standard.label, ValuesOf(standard.values)};
  std::vector<NamedSeries> testedSeries;
  for (const ArraySeries& t : tested) testedSeries.push_back({t.label, ValuesOf(t.values)});
  DataSource dataSource;
  dataSource.name = source;
  std::vector<Analysis> analyses;
  {
    py::gil_scoped_release release;
    analyses = Analyse(standardSeries, testedSeries, options, dataSource);
  }
  // Kept for the figure's second analysis, which draws no repeated-measures
  // limits: the subjects' array is the caller's and may not outlive the call.
  AnalysisOptions kept = options;
  kept.subjects = {};
  std::vector<std::unique_ptr<HeldAnalysis>> held;
  for (std::size_t k = 0; k < analyses.size(); ++k)
    held.push_back(std::make_unique<HeldAnalysis>(HeldAnalysis{std::move(analyses[k]), standard.values,
                                                               tested[k].values, standardSeries, testedSeries[k],
                                                               kept, dataSource}));
  return held;
}

namespace {

template <typename T>
py::array ReadOnlyView(const SeriesValues<T>& values, py::handle owner) {
  py::array view = py::array_t<T>({values.size()}, {sizeof(T)}, values.data(), owner);
  view.attr("setflags")(py::arg("write") = false);
  return view;
}

}  // namespace

py::tuple SortedErrors(py::object self) {
  const HeldAnalysis& held = self.cast<const HeldAnalysis&>();
  return std::visit(
      [&](const auto& series) -> py::tuple {
        if constexpr (std::is_same_v<std::decay_t<decltype(series)>, std::monostate>) {
          return py::make_tuple(py::none(), py::none(), py::none());
        } else {
          return py::make_tuple(ReadOnlyView(series.absolute, self), ReadOnlyView(series.percent, self),
                                ReadOnlyView(series.scores, self));
        }
      },
      held.analysis.series);
}

namespace {

std::vector<std::string> FigureModulePlaces() {
  Dl_info self{};
  if (dladdr(reinterpret_cast<const void*>(&FigureModulePlaces), &self) == 0 || !self.dli_fname) return {};
  const std::filesystem::path folder = std::filesystem::path(self.dli_fname).parent_path();
  return {(folder / FigureModuleName).string(),
          (folder / ERRSCOPE_FIGURE_MODULE_FROM_PACKAGE / FigureModuleName).lexically_normal().string()};
}

}  // namespace

py::bytes DrawFigure(const HeldAnalysis& held, const std::string& path, std::optional<int> width,
                     std::optional<int> height) {
  const std::string extension = std::filesystem::path(path).extension().string();
  if (extension != ".svg" && extension != ".pdf" && extension != ".png")
    throw py::value_error("the figure's file must end in .svg, .pdf or .png: " + path);
  FigureSize size;
  size.width = width.value_or(size.width);
  size.height = height.value_or(size.height);
  const ErrscopeFigureFormat format = FigureFormatOf(path);
  std::string document;
  {
    py::gil_scoped_release release;
    const FigureModule module = FigureModule::Load(FigureModulePlaces());
    if (held.analysis.result.agreement) {
      document = module.draw(FigureRequestFor(held.analysis, size, format).view());
    } else {
      AnalysisOptions withLines = held.options;
      withLines.agreement = true;
      const std::vector<Analysis> again = Analyse(held.standard, std::span(&held.tested, 1), withLines, held.source);
      document = module.draw(FigureRequestFor(again.front(), size, format).view());
    }
  }
  return py::bytes(document);
}

}  // namespace errscope::python
