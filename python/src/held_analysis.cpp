#include "held_analysis.h"

#include <dlfcn.h>

#include <filesystem>
#include <optional>
#include <type_traits>
#include <variant>

#include "array_series.h"
#include "drawing/figure_module.h"
#include "drawing/figure_request.h"
#include "analysis/failure.h"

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
  for (std::size_t k = 0; k < analyses.size(); ++k) {
    auto one = std::make_unique<HeldAnalysis>();
    one->analysis = std::move(analyses[k]);
    one->standardArray = standard.values;
    one->testedArray = tested[k].values;
    one->standard = standardSeries;
    one->tested = testedSeries[k];
    one->options = kept;
    one->source = dataSource;
    held.push_back(std::move(one));
  }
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

namespace {

// The figure of an analysis that holds its values, as the command line draws
// it: its lines are the agreement measures', measured again where the
// analysis did not measure them.
std::string FigureDocument(const FigureModule& module, const HeldAnalysis& held, FigureSize size,
                           ErrscopeFigureFormat format) {
  if (held.analysis.result.agreement) return module.draw(FigureRequestFor(held.analysis, size, format).view());
  AnalysisOptions withLines = held.options;
  withLines.agreement = true;
  withLines.agreementScope = AgreementScope::FigureLines;
  const std::vector<Analysis> again = Analyse(held.standard, std::span(&held.tested, 1), withLines, held.source);
  return module.draw(FigureRequestFor(again.front(), size, format).view());
}

// Why an analysis can have no figure, or nothing.
std::string NoFigureReason(const HeldAnalysis& held) {
  if (!held.analysis.result.failure.empty()) return "the group was not analysed";
  if (!held.valuesHeld) return "the result came without its values (from Dask's workers)";
  return {};
}

}  // namespace

py::bytes DrawFigure(const HeldAnalysis& held, const std::string& path, std::optional<int> width,
                     std::optional<int> height) {
  const std::string extension = std::filesystem::path(path).extension().string();
  if (extension != ".svg" && extension != ".pdf" && extension != ".png")
    throw py::value_error("the figure's file must end in .svg, .pdf or .png: " + path);
  if (const std::string reason = NoFigureReason(held); !reason.empty())
    throw AnalysisFailure("No figure", reason, FailureKind::Input);
  FigureSize size;
  size.width = width.value_or(size.width);
  size.height = height.value_or(size.height);
  const ErrscopeFigureFormat format = FigureFormatOf(path);
  std::string document;
  {
    py::gil_scoped_release release;
    document = FigureDocument(FigureModule::Load(FigureModulePlaces()), held, size, format);
  }
  return py::bytes(document);
}

std::string HtmlPage(const std::vector<const HeldAnalysis*>& analyses) {
  std::vector<AnalysisResult> results;
  std::vector<PageFigure> figures(analyses.size());
  for (const HeldAnalysis* held : analyses) results.push_back(held->analysis.result);
  py::gil_scoped_release release;
  const bool drawn = analyses.size() <= MostPageFigures;
  std::optional<FigureModule> module;
  for (std::size_t k = 0; k < analyses.size(); ++k) {
    PageFigure& figure = figures[k];
    if (!drawn) {
      figure.absence = "No figure: a page of more than " + std::to_string(MostPageFigures) +
                       " analyses draws none; figure(path) draws each one.";
    } else if (const std::string reason = NoFigureReason(*analyses[k]); !reason.empty()) {
      figure.absence = "No figure: " + reason + ".";
    } else {
      // As the command line's page: a figure that cannot be drawn says why.
      try {
        if (!module) module = FigureModule::Load(FigureModulePlaces());
        figure.svg = FigureDocument(*module, *analyses[k], FigureSize{}, ErrscopeFigureSvg);
      } catch (const AnalysisFailure& failure) {
        figure.absence = "No figure: " + failure.text();
      }
    }
  }
  return HtmlDocument(results, figures);
}

}  // namespace errscope::python
