#include "merged_kernels.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "analysis/failure.h"
#include "analysis/merged_analysis.h"
#include "array_series.h"
#include "held_analysis.h"
#include "options.h"

namespace errscope::python {

namespace py = pybind11;

namespace {

using Pair = std::pair<double, double>;
using Moments = std::tuple<std::size_t, double, double, double, double>;
using Sums = std::tuple<double, double, double, double, double, double, double, double>;
using Series = std::tuple<Moments, Sums, bool, double>;
using Lines = std::pair<std::size_t, std::vector<std::size_t>>;
using Labelled = std::tuple<py::array, int, std::string>;
using Doubles = py::array_t<double, py::array::c_style | py::array::forcecast>;

DoubleDouble Of(const Pair& p) { return {p.first, p.second}; }
Pair Of(const DoubleDouble& d) { return {d.hi, d.lo}; }

MergedMoments Of(const Moments& m) {
  return {std::get<0>(m), std::get<1>(m), {std::get<2>(m), std::get<3>(m)}, std::get<4>(m)};
}

CentredSums Of(const Sums& s) {
  const auto& [a, b, c, d, e, f, g, h] = s;
  return {{a, b}, {c, d}, {e, f}, {g, h}};
}

Sums Of(const CentredSums& s) {
  return {s.squares.hi,      s.squares.lo,      s.crossProducts.hi, s.crossProducts.lo,
          s.scoreSquares.hi, s.scoreSquares.lo, s.trimmedSum.hi,    s.trimmedSum.lo};
}

MergedSeries SeriesOf(const Series& s) {
  return {Of(std::get<0>(s)), Of(std::get<1>(s)), std::get<2>(s), std::get<3>(s)};
}

LeftOutObservations LeftOutOf(const Lines& lines) {
  LeftOutObservations left;
  left.count = lines.first;
  left.firstLines = lines.second;
  if (left.firstLines.size() > LeftOutObservations::LinesKept) left.firstLines.resize(LeftOutObservations::LinesKept);
  return left;
}

Lines LinesOf(const LeftOutObservations& left) { return {left.count, left.firstLines}; }

std::span<const double> View(const Doubles& values) {
  return {values.data(), static_cast<std::size_t>(values.size())};
}

py::array ArrayOf(std::vector<double> values) {
  auto owned = std::make_unique<std::vector<double>>(std::move(values));
  const std::vector<double>& held = *owned;
  py::capsule free(owned.get(), [](void* p) { delete static_cast<std::vector<double>*>(p); });
  owned.release();
  return py::array_t<double>({held.size()}, {sizeof(double)}, held.data(), free);
}

NamedSeries SeriesOfArray(const Labelled& labelled) {
  return {{std::get<1>(labelled), std::get<2>(labelled)}, ValuesOf(std::get<0>(labelled))};
}

py::object FailureOf(const std::optional<std::pair<std::uint64_t, std::string>>& failure) {
  if (!failure) return py::none();
  return py::make_tuple(failure->first, failure->second);
}

py::dict ErrorsOfArrays(const Labelled& standard, const std::vector<Labelled>& tested, const py::dict& options,
                        std::uint64_t firstRow) {
  std::vector<NamedSeries> testedSeries;
  for (const Labelled& t : tested) testedSeries.push_back(SeriesOfArray(t));
  const AnalysisOptions chosen = OptionsOf(options);
  PartErrors part;
  {
    py::gil_scoped_release release;
    part = ErrorsOfPart(SeriesOfArray(standard), testedSeries, chosen, firstRow);
  }
  py::dict answer;
  answer["observations"] = part.observations;
  answer["kept"] = part.kept;
  answer["left_out"] = LinesOf(part.leftOut);
  answer["value_failure"] = FailureOf(part.valueFailure);
  py::list series;
  for (std::size_t k = 0; k < part.absolute.size(); ++k)
    series.append(py::make_tuple(ArrayOf(std::move(part.absolute[k])), ArrayOf(std::move(part.percent[k])),
                                 LinesOf(part.zeroStandards[k]), FailureOf(part.errorFailures[k])));
  answer["tested"] = series;
  return answer;
}

py::object Assemble(const Labelled& standard, const Labelled& tested, const py::dict& options,
                    const std::string& file, const Series& absolute, const std::optional<Series>& percent,
                    std::size_t percentCount, const Lines& leftOut, const Lines& zeroStandards) {
  std::optional<MergedSeries> percentSeries;
  if (percent) percentSeries = SeriesOf(*percent);
  auto held = std::make_unique<HeldAnalysis>();
  held->analysis.result =
      AssembleMergedAnalysis(SeriesOfArray(standard), SeriesOfArray(tested), OptionsOf(options), file,
                             SeriesOf(absolute), percentSeries, percentCount, LeftOutOf(leftOut),
                             LeftOutOf(zeroStandards));
  held->valuesHeld = false;
  return py::cast(std::move(held));
}

// The library's refusal of a whole of fewer than MinimumRows observations
// kept, as Analyse gives it for `count` values after `leftOut`.
void RefuseTooFew(std::size_t count, const Lines& leftOut, const std::string& file, const py::dict& options) {
  const std::vector<double> zeros(count, 0.0);
  DataSource source;
  source.name = file;
  source.leftOut = LeftOutOf(leftOut);
  const NamedSeries standard{{0, "standard"}, std::span<const double>(zeros)};
  const NamedSeries tested{{0, "tested"}, std::span<const double>(zeros)};
  Analyse(standard, std::span(&tested, 1), OptionsOf(options), source);
  throw AnalysisFailure("Too few observations were not refused", std::to_string(count), FailureKind::Input);
}

}  // namespace

void RegisterMergedKernels(py::module_& m) {
  m.attr("LINES_KEPT") = LeftOutObservations::LinesKept;
  m.def("errors_of_part", &ErrorsOfArrays, py::arg("standard"), py::arg("tested"), py::arg("options"),
        py::arg("first_row"));
  m.def("part_largest", [](const Doubles& part) { return PartLargestMagnitude(View(part)); });
  m.def("merged_scale", [](const std::vector<double>& largest) { return MergedScale(largest); });
  m.def("part_scaled_sum", [](const Doubles& part, double scale) { return Of(PartScaledSum(View(part), scale)); });
  m.def("merge_sums", [](const std::vector<Pair>& parts) {
    std::vector<DoubleDouble> sums;
    for (const Pair& p : parts) sums.push_back(Of(p));
    return Of(MergeSums(sums));
  });
  m.def("trimmed_ends", &TrimmedEnds);
  m.def("trimmed_scale", &TrimmedScale);
  m.def("part_centred_sums", [](const Doubles& part, std::size_t firstRank, const Moments& moments) {
    py::gil_scoped_release release;
    return Of(PartCentredSums(View(part), firstRank, Of(moments)));
  });
  m.def("merge_centred", [](const std::vector<Sums>& parts) {
    std::vector<CentredSums> sums;
    for (const Sums& s : parts) sums.push_back(Of(s));
    return Of(MergeCentred(sums));
  });
  m.def("merged_correlation", [](const Sums& sums) {
    const MergedCorrelationResult c = MergedCorrelation(Of(sums));
    return std::make_pair(c.r, c.noSpread);
  });
  m.def("distribution_free", [](std::size_t count, double r, bool noSpread, const py::dict& options) {
    return MeasuredDistributionFree(count, {r, noSpread}, OptionsOf(options));
  });
  m.def("part_jackknife_sums", [](const Doubles& part, std::size_t firstRank, const Moments& moments, double squares) {
    JackknifeSums sums;
    {
      py::gil_scoped_release release;
      sums = PartJackknifeSums(View(part), firstRank, Of(moments), squares);
    }
    return py::make_tuple(Of(sums.corrections), sums.refitted, sums.refittedValues);
  });
  m.def("part_leave_one_out", [](const Doubles& part, std::size_t firstRank, const Moments& moments, std::size_t j,
                                 double value) {
    return Of(PartLeaveOneOutSquares(View(part), firstRank, Of(moments), j, value));
  });
  m.def("merged_jackknife", [](const Moments& moments, double squares, const Pair& corrections,
                               const std::vector<double>& values, const std::vector<double>& refittedSquares) {
    return MergedJackknifeStdDev(Of(moments), squares, Of(corrections), values, refittedSquares);
  });
  m.def("refuse_too_few", &RefuseTooFew);
  m.def("carry_sampled_agreement", [](HeldAnalysis& whole, const HeldAnalysis& sample, std::size_t sampled,
                                      std::size_t rows, std::uint64_t seed) {
    CarrySampledAgreement(whole.analysis.result, sample.analysis.result, sampled, rows, seed);
  });
  m.def("assemble_merged", &Assemble, py::arg("standard"), py::arg("tested"), py::arg("options"), py::arg("file"),
        py::arg("absolute"), py::arg("percent"), py::arg("percent_count"), py::arg("left_out"),
        py::arg("zero_standards"));
}

}  // namespace errscope::python
