// The command line's figures, drawn by the figure module it loads: each kind
// of file written and valid, one file per tested field; in the SVG the points
// are the program's own observations as differences tested − standard, a
// file whose tested values all read high has every difference above zero, and
// every line stands at the value the analysis reports (the bias and its
// bands, the proportional bias, the limits of agreement on each scale and
// against either level, the limits by level, the least-squares line of each
// probability plot, the identity, Deming and Passing–Bablok), and the
// mountain plot's curve passes through the folded percentiles of the
// differences.  The figure computes the
// agreement measures it draws without adding them to the outputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>

#include "analysis/agreement.h"
#include "analysis/analyse.h"
#include "analysis/failure.h"
#include "analysis/run_analysis.h"
#include "cli/data_input.h"
#include "drawing/figure_module.h"
#include "drawing/figure_request.h"
#include "cli_run.h"
#include "figure/figure_drawing.h"
#include "figure/figure_layout.h"
#include "figure/figure_style.h"
#include "support/scenario.h"
#include "support/svg_reader.h"
#include "support/temp_dir.h"

namespace errscope::testing {
namespace {

std::string trees() { return examplesDir() + "/trees.dat"; }

std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::pair<int, int> pngSize(const std::string& bytes) {
  if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || bytes.compare(12, 4, "IHDR") != 0)
    return {0, 0};
  const auto word = [&](std::size_t at) {
    int v = 0;
    for (std::size_t k = 0; k < 4; ++k) v = v * 256 + static_cast<unsigned char>(bytes[at + k]);
    return v;
  };
  return {word(16), word(20)};
}

// SVG and PDF are laid out in pixels at 96 per inch, 0.75 points each.
constexpr double PointsPerPixel = 0.75;

TEST(Figure, EachKindIsWrittenAndValid) {
  TempDir dir;
  const std::string base = (dir.path() / "fig").string();
  for (const char* ext : {".svg", ".png", ".pdf"}) {
    SCOPED_TRACE(ext);
    const CliRun run = runCli({"-s", "3", "-t", "4", "--plot", base + ext, "--plot-size", "800x600", trees()});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string bytes = contents(base + ext);
    ASSERT_FALSE(bytes.empty());
    if (std::string(ext) == ".svg") {
      const SvgDocument svg = ReadSvg(bytes);
      EXPECT_TRUE(svg.wellFormed);
      EXPECT_EQ(svg.root, "svg");
      EXPECT_EQ(svg.width, "600pt");  // 800 pixels at 96 per inch
      EXPECT_EQ(svg.height, "450pt");
    } else if (std::string(ext) == ".png") {
      EXPECT_EQ(pngSize(bytes), std::make_pair(800, 600));
    } else {
      EXPECT_EQ(bytes.rfind("%PDF-", 0), 0u);
      EXPECT_NE(bytes.find("%%EOF", bytes.size() - 8), std::string::npos);
    }
  }
  const std::string nowhere = (dir.path() / "none" / "fig.png").string();
  const CliRun refused = runCli({"-s", "3", "-t", "4", "--plot", nowhere, trees()});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "errscope: cannot write " + nowhere + ": No such file or directory\n");
}

TEST(Figure, SeveralTestedFieldsGiveOneFileEach) {
  TempDir dir;
  const CliRun run = runCli({"-s", "3", "-t", "1,4", "--plot", (dir.path() / "fig.png").string(), trees()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(pngSize(contents((dir.path() / "fig-1.png").string())), std::make_pair(1200, 900));
  EXPECT_EQ(pngSize(contents((dir.path() / "fig-4.png").string())), std::make_pair(1200, 900));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "fig.png"));
}

TEST(Figure, TheAgreementMeasuresItDrawsStayOutOfTheOutputsUnlessAskedFor) {
  TempDir dir;
  const std::string svg = (dir.path() / "fig.svg").string();
  const CliRun plain = runCli({"-s", "3", "-t", "4", "--format", "json", "--plot", svg, trees()});
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_TRUE(nlohmann::json::parse(plain.out).at("agreement").is_null());
  const CliRun asked = runCli({"-s", "3", "-t", "4", "--format", "json", "--agreement", "--plot", svg, trees()});
  ASSERT_EQ(asked.status, 0) << asked.err;
  EXPECT_TRUE(nlohmann::json::parse(asked.out).at("agreement").is_object());
}

// Without --agreement a figure computes only the lines it draws, and leaves
// Passing–Bablok out beyond FigurePassingBablokLimit observations, where it
// would take most of the run; the key says so.  At the limit it is drawn.
TEST(Figure, ALargeFigureWithoutAgreementLeavesPassingBablokOutAndSaysSo) {
  for (const std::size_t n : {FigurePassingBablokLimit, FigurePassingBablokLimit + 1}) {
    SCOPED_TRACE(n);
    std::vector<float> standard, tested;
    for (std::size_t i = 0; i < n; ++i) {
      standard.push_back(10 + static_cast<float>(i % 1000) / 10);
      tested.push_back(standard.back() * 1.02f + static_cast<float>(i % 7) / 10);
    }
    AnalysisSeries<float> series;
    AnalysisResult result = RunAnalysis<float>({"f", {1, "s"}, {2, "t"}, {}}, standard, tested, series);
    MeasureAgreement<float>(result, standard, tested, DefaultDemingRatio, {}, AgreementScope::FigureLines);
    const AgreementResult& a = *result.agreement;
    EXPECT_TRUE(a.proportionalBias.defined && a.deming.defined && a.limits.defined && a.limitsByLevel.defined);
    EXPECT_FALSE(a.heteroscedasticity.defined || a.concordance.defined || a.nonparametricLimits.defined);  // not drawn
    EXPECT_EQ(a.passingBablok.leftOut, n > FigurePassingBablokLimit);
    EXPECT_EQ(a.passingBablok.defined, n <= FigurePassingBablokLimit);
    const FigureRequest request = FigureRequestFor<float>(result, standard, tested, series, {}, ErrscopeFigureSvg);
    const FigureLayout layout = LayOutFigure(request.view(), CairoTextMeasure());
    std::string key;
    for (const KeyEntry& entry : layout.panel(PanelKind::Key).key)
      for (const TextItem& t : entry.text) key += t.text + " ";
    if (n > FigurePassingBablokLimit)
      EXPECT_NE(key.find("Passing\u2013Bablok: left out above 100,000 observations"), std::string::npos) << key;
    else
      EXPECT_NE(key.find("Passing\u2013Bablok, tested ="), std::string::npos) << key;
  }
}

TEST(Figure, TheModulesRefusalComesBackAsAMessage) {
  const FigureModule module = FigureModule::Load();
  ErrscopeFigureRequest nonsense{};
  nonsense.width = 800, nonsense.height = 600;
  nonsense.valueBytes = 3;
  try {
    module.draw(nonsense);
    ADD_FAILURE() << "drawn";
  } catch (const AnalysisFailure& failure) {
    EXPECT_NE(failure.text().find("cannot draw the figure: the figure's values are neither float nor double"),
              std::string::npos)
        << failure.text();
  }
}

// The figure of a file as the test's own run of the analysis sees it: the
// values, the result with its agreement measures, and the layout the module
// draws (the same request the command line builds, measured with the same font).
struct Analysed {
  std::vector<double> standard, tested;
  AnalysisSeries<double> series;
  AnalysisResult result;
  FigureLayout layout;
};

// In double precision, the command line's default.
Analysed Analyse(const std::string& file, int standardField, int testedField, const LimitsChoices& limits = {}) {
  Analysed a;
  DataTable table = OpenDataTable({file, std::nullopt, {}});
  const auto s = static_cast<std::size_t>(standardField), t = static_cast<std::size_t>(testedField);
  ReadChoices reading{{s, t}};
  reading.precision = [](std::size_t) { return Precision::Double; };
  ReadDataValues(table, reading);
  a.standard.assign(table.column<double>(s).begin(), table.column<double>(s).end());
  a.tested.assign(table.column<double>(t).begin(), table.column<double>(t).end());
  const std::span<const double> standard(a.standard), tested(a.tested);
  a.result = RunAnalysis<double>({file, {standardField, table.name(s)}, {testedField, table.name(t)}, {}}, standard,
                                 tested, a.series);
  MeasureAgreement<double>(a.result, standard, tested, DefaultDemingRatio, {}, AgreementScope::All, {}, limits);
  const FigureRequest request = FigureRequestFor<double>(a.result, standard, tested, a.series, {}, ErrscopeFigureSvg);
  a.layout = LayOutFigure(request.view(), CairoTextMeasure());
  return a;
}

SvgDocument DrawnSvg(const std::string& file, const std::string& standardField, const std::string& testedField,
                     TempDir& dir, const std::vector<std::string>& options = {}) {
  const std::string path = (dir.path() / "fig.svg").string();
  std::vector<std::string> arguments = {"-s", standardField, "-t", testedField, "--plot", path};
  arguments.insert(arguments.end(), options.begin(), options.end());
  arguments.push_back(file);
  const CliRun run = runCli(arguments);
  EXPECT_EQ(run.status, 0) << run.err;
  return ReadSvg(contents(path));
}

SvgPoint InPixels(SvgPoint p) { return {p.x / PointsPerPixel, p.y / PointsPerPixel}; }

bool Inside(const Box& box, SvgPoint p, double margin = 0) {
  return p.x >= box.left - margin && p.x <= box.right() + margin && p.y >= box.top - margin &&
         p.y <= box.bottom() + margin;
}

// The centres of the drawn points inside a panel's plot, in pixels.
std::vector<std::pair<double, double>> PointsIn(const SvgDocument& svg, const Panel& panel) {
  std::vector<std::pair<double, double>> centres;
  for (const SvgPath& path : svg.paths) {
    if (!path.fill || !SameColour(*path.fill, PointColour.r, PointColour.g, PointColour.b)) continue;
    for (const std::vector<SvgPoint>& marker : path.subpaths) {
      double xMin = INFINITY, xMax = -INFINITY, yMin = INFINITY, yMax = -INFINITY;
      for (SvgPoint p : marker) {
        p = InPixels(p);
        xMin = std::min(xMin, p.x), xMax = std::max(xMax, p.x), yMin = std::min(yMin, p.y), yMax = std::max(yMax, p.y);
      }
      const SvgPoint centre{(xMin + xMax) / 2, (yMin + yMax) / 2};
      if (Inside(panel.frame.plot, centre)) centres.emplace_back(centre.x, centre.y);
    }
  }
  std::sort(centres.begin(), centres.end());
  return centres;
}

// Each panel's points in data coordinates, computed here from the values:
// d = tested − standard; a probability plot pairs the ascending differences
// with the ascending normal scores.
std::vector<std::pair<double, double>> ExpectedPoints(const Analysed& a, PanelKind kind) {
  std::vector<std::pair<double, double>> points;
  std::vector<double> sorted;
  for (std::size_t i = 0; i < a.standard.size(); ++i) {
    const double s = a.standard[i], t = a.tested[i];
    switch (kind) {
      case PanelKind::AbsoluteDifference: points.emplace_back(s, t - s); break;
      case PanelKind::PercentDifference: points.emplace_back(s, (t - s) / s * 100); break;
      case PanelKind::TestedAgainstStandard: points.emplace_back(s, t); break;
      case PanelKind::AbsoluteProbability: sorted.push_back(t - s); break;
      case PanelKind::PercentProbability: sorted.push_back((t - s) / s * 100); break;
      case PanelKind::Mountain:
      case PanelKind::Key: break;
    }
  }
  std::sort(sorted.begin(), sorted.end());
  for (std::size_t j = 0; j < sorted.size(); ++j) points.emplace_back(a.series.scores[j], sorted[j]);
  return points;
}

const PanelKind PlotPanels[] = {PanelKind::AbsoluteDifference, PanelKind::PercentDifference,
                                PanelKind::TestedAgainstStandard, PanelKind::AbsoluteProbability,
                                PanelKind::PercentProbability};

// The request of an analysis of arrays (a binding's): the values it read, its
// title without a file, and the refusal of a standard of 0 naming its row.
TEST(Figure, AnAnalysisOfArraysGivesItsRequestFromTheValuesItRead) {
  const std::vector<double> standard = {10.3, 10.3, 10.2, 16.4, 18.8, 19.7, 15.6},
                            tested = {11.0, 11.0, 11.2, 18.2, 19.7, 20.1, 16.0};
  const NamedSeries t{{0, "predicted"}, std::span<const double>(tested)};
  AnalysisOptions single;
  single.precision = Precision::Single;
  const Analysis a = errscope::Analyse({{0, "volume"}, std::span<const double>(standard)}, std::span(&t, 1), single).front();
  const FigureRequest request = FigureRequestFor(a, {}, ErrscopeFigurePng);
  const ErrscopeFigureRequest view = request.view();
  EXPECT_EQ(std::string(view.title), "predicted tested against the standard volume, n = 7 (single precision)");
  EXPECT_EQ(view.valueBytes, 4);
  ASSERT_EQ(view.n, 7u);
  EXPECT_EQ(static_cast<const float*>(view.tested)[2], 11.2f);
  const std::vector<double> zeroStandard = {1, 0, 2, 3, 4};
  const NamedSeries z{{0, "t"}, std::span<const double>(zeroStandard)};
  const Analysis zero = errscope::Analyse({{0, "s"}, std::span<const double>(zeroStandard)}, std::span(&z, 1), {}).front();
  try {
    FigureRequestFor(zero, {}, ErrscopeFigurePng);
    ADD_FAILURE() << "a standard of 0 drawn";
  } catch (const AnalysisFailure& failure) {
    EXPECT_EQ(failure.text(),
              "The figure cannot be drawn: the standard is 0 on row 2, where the percent differences it plots are "
              "undefined");
  }
}

TEST(Figure, ThePointsAreTheProgramsObservationsAsDifferences) {
  for (const int tested : {4, 1}) {
    SCOPED_TRACE(tested);
    TempDir dir;
    const SvgDocument svg = DrawnSvg(trees(), "3", std::to_string(tested), dir);
    const Analysed a = Analyse(trees(), 3, tested);
    for (const PanelKind kind : PlotPanels) {
      SCOPED_TRACE(static_cast<int>(kind));
      const Panel& panel = a.layout.panel(kind);
      std::vector<std::pair<double, double>> expected;
      for (const auto& [x, y] : ExpectedPoints(a, kind)) expected.emplace_back(panel.frame.px(x), panel.frame.py(y));
      std::sort(expected.begin(), expected.end());
      const std::vector<std::pair<double, double>> drawn = PointsIn(svg, panel);
      ASSERT_EQ(drawn.size(), 31u);
      // cairo holds coordinates in 24.8 fixed point: within 1/256 pixel.
      for (std::size_t i = 0; i < drawn.size(); ++i) {
        EXPECT_NEAR(drawn[i].first, expected[i].first, 1.0 / 256) << i;
        EXPECT_NEAR(drawn[i].second, expected[i].second, 1.0 / 256) << i;
      }
    }
  }
}

TEST(Figure, TestedValuesThatAllReadHighLieAboveZero) {
  TempDir dir;
  std::string rows;
  for (int i = 0; i < 40; ++i) {
    const double standard = 5 + 2.5 * i;
    rows += std::to_string(standard) + " " + std::to_string(standard * 1.05 + 0.5 + 0.3 * (i * 7 % 5)) + "\n";
  }
  const std::string file = dir.write("high.dat", rows);
  const SvgDocument svg = DrawnSvg(file, "1", "2", dir);
  const Analysed a = Analyse(file, 1, 2);
  EXPECT_GT(a.result.absolute.bias, 0);  // the shown bias, tested − standard
  for (const PanelKind kind : {PanelKind::AbsoluteDifference, PanelKind::PercentDifference,
                               PanelKind::AbsoluteProbability, PanelKind::PercentProbability}) {
    SCOPED_TRACE(static_cast<int>(kind));
    const Panel& panel = a.layout.panel(kind);
    const std::vector<std::pair<double, double>> drawn = PointsIn(svg, panel);
    ASSERT_EQ(drawn.size(), 40u);
    for (const auto& [x, y] : drawn) EXPECT_LT(y, panel.frame.py(0)) << "a point at or below zero";
  }
}

// The stroked paths of one colour inside a panel's plot, in pixels.
std::vector<std::vector<SvgPoint>> LinesIn(const SvgDocument& svg, const Panel& panel, LineStyle style) {
  const Colour c = LookOf(style).colour;
  std::vector<std::vector<SvgPoint>> lines;
  for (const SvgPath& path : svg.paths) {
    if (!path.stroke || !SameColour(*path.stroke, c.r, c.g, c.b)) continue;
    std::vector<SvgPoint> points;
    for (const std::vector<SvgPoint>& subpath : path.subpaths)
      for (SvgPoint p : subpath) points.push_back(InPixels(p));
    // A line clipped to the plot may start on its edge, rounded to 1/256 pixel.
    if (!points.empty() && Inside(panel.frame.plot, points.front(), 0.5)) lines.push_back(std::move(points));
  }
  return lines;
}

// Every drawn line of a style lies on one of the expected lines in data
// coordinates, each expected line is drawn, and a straight one spans the plot
// unless it leaves through its top or bottom.
void ExpectLines(const SvgDocument& svg, const Panel& panel, LineStyle style, const std::vector<PanelLine>& expected) {
  SCOPED_TRACE(static_cast<int>(style));
  const std::vector<std::vector<SvgPoint>> drawn = LinesIn(svg, panel, style);
  ASSERT_EQ(drawn.size(), expected.size());
  const PanelFrame& f = panel.frame;
  std::vector<bool> found(expected.size(), false);
  for (const std::vector<SvgPoint>& line : drawn) {
    bool matched = false;
    for (std::size_t k = 0; k < expected.size() && !matched; ++k) {
      const bool on = std::all_of(line.begin(), line.end(), [&](SvgPoint p) {
        return std::fabs(f.py(expected[k].at(f.dataX(p.x))) - p.y) < 0.02;
      });
      if (!on || found[k]) continue;
      matched = found[k] = true;
      const auto [left, right] =
          std::minmax_element(line.begin(), line.end(), [](SvgPoint a, SvgPoint b) { return a.x < b.x; });
      const auto atEdge = [&](SvgPoint p) {
        return std::fabs(p.y - f.plot.top) < 0.02 || std::fabs(p.y - f.plot.bottom()) < 0.02;
      };
      if (!expected[k].percentOfX) {
        EXPECT_TRUE(std::fabs(left->x - f.plot.left) < 0.02 || atEdge(*left));
        EXPECT_TRUE(std::fabs(right->x - f.plot.right()) < 0.02 || atEdge(*right));
      }
    }
    EXPECT_TRUE(matched) << "a line at no reported value";
  }
}

// The least-squares line of d on the normal scores, computed here.
PanelLine LeastSquaresOf(const std::vector<std::pair<double, double>>& points) {
  double mx = 0, my = 0;
  for (const auto& [x, y] : points) mx += x, my += y;
  mx /= static_cast<double>(points.size()), my /= static_cast<double>(points.size());
  double sxy = 0, sxx = 0;
  for (const auto& [x, y] : points) sxy += (x - mx) * (y - my), sxx += (x - mx) * (x - mx);
  return {LineStyle::LeastSquares, my - sxy / sxx * mx, sxy / sxx, false};
}

TEST(Figure, EveryLineStandsAtTheReportedValue) {
  TempDir dir;
  const SvgDocument svg = DrawnSvg(trees(), "3", "4", dir);
  const Analysed a = Analyse(trees(), 3, 4);
  const AgreementResult& agreement = *a.result.agreement;
  ASSERT_TRUE(agreement.proportionalBias.defined && agreement.deming.defined && agreement.passingBablok.defined);
  const auto horizontal = [](LineStyle style, double y) { return PanelLine{style, y, 0, false}; };
  for (const bool percent : {false, true}) {
    SCOPED_TRACE(percent ? "percent" : "absolute");
    const SeriesResult& s = percent ? a.result.percent : a.result.absolute;
    const Panel& panel = a.layout.panel(percent ? PanelKind::PercentDifference : PanelKind::AbsoluteDifference);
    const double bias = s.bias;  // as shown: tested − standard
    ExpectLines(svg, panel, LineStyle::Bias, {horizontal(LineStyle::Bias, bias)});
    ExpectLines(svg, panel, LineStyle::Prediction,
                {horizontal(LineStyle::Prediction, bias - s.predictionHalfWidth),
                 horizontal(LineStyle::Prediction, bias + s.predictionHalfWidth)});
    ExpectLines(svg, panel, LineStyle::Tolerance,
                {horizontal(LineStyle::Tolerance, bias - s.toleranceHalfWidth),
                 horizontal(LineStyle::Tolerance, bias + s.toleranceHalfWidth)});
    ExpectLines(svg, panel, LineStyle::ProportionalBias,
                {{LineStyle::ProportionalBias, agreement.proportionalBias.intercept, agreement.proportionalBias.slope,
                  percent}});
  }
  const Panel& tested = a.layout.panel(PanelKind::TestedAgainstStandard);
  ExpectLines(svg, tested, LineStyle::Identity, {{LineStyle::Identity, 0, 1, false}});
  ExpectLines(svg, tested, LineStyle::Deming,
              {{LineStyle::Deming, agreement.deming.intercept, agreement.deming.slope, false}});
  ExpectLines(svg, tested, LineStyle::PassingBablok,
              {{LineStyle::PassingBablok, agreement.passingBablok.intercept, agreement.passingBablok.slope, false}});
  for (const PanelKind kind : {PanelKind::AbsoluteProbability, PanelKind::PercentProbability})
    ExpectLines(svg, a.layout.panel(kind), LineStyle::LeastSquares, {LeastSquaresOf(ExpectedPoints(a, kind))});
  // The limits of agreement: constants in units, the curves 100·L/standard
  // in percent; the limits by level, lines in units.
  const auto& loa = agreement.limits;
  ExpectLines(svg, a.layout.panel(PanelKind::AbsoluteDifference), LineStyle::LimitsOfAgreement,
              {horizontal(LineStyle::LimitsOfAgreement, loa.lower), horizontal(LineStyle::LimitsOfAgreement, loa.upper)});
  ExpectLines(svg, a.layout.panel(PanelKind::PercentDifference), LineStyle::LimitsOfAgreement,
              {{LineStyle::LimitsOfAgreement, loa.lower, 0, true}, {LineStyle::LimitsOfAgreement, loa.upper, 0, true}});
  const auto& byLevel = agreement.limitsByLevel;
  ASSERT_TRUE(byLevel.defined);
  ExpectLines(svg, a.layout.panel(PanelKind::AbsoluteDifference), LineStyle::LimitsByLevel,
              {{LineStyle::LimitsByLevel, byLevel.lower.intercept, byLevel.lower.slope, false},
               {LineStyle::LimitsByLevel, byLevel.upper.intercept, byLevel.upper.slope, false}});
  EXPECT_TRUE(LinesIn(svg, a.layout.panel(PanelKind::PercentDifference), LineStyle::LimitsByLevel).empty());
}

// Limits of percent differences of the mean and of ratios, against the mean:
// in the absolute panel the lines d = p/100·A and d = 2(r − 1)/(r + 1)·A
// through 0 (tested = r·standard puts A = (1 + r)/2·standard), in the percent
// panel, of the mean too, the constants p and 200(r − 1)/(r + 1); the points
// stand at the mean of both.
TEST(Figure, LimitsOnEveryScaleStandWhereTheirDifferencesLie) {
  for (const auto& [word, scale] : {std::pair{"percent", DifferenceScale::Percent},
                                    std::pair{"ratio", DifferenceScale::Ratio}}) {
    SCOPED_TRACE(word);
    TempDir dir;
    const SvgDocument svg = DrawnSvg(trees(), "3", "4", dir, {"--difference", word, "--against", "mean"});
    const Analysed a = Analyse(trees(), 3, 4, {scale, DifferenceReference::Mean, ReplicateModel::Varying, {}});
    const auto& loa = a.result.agreement->limits;
    ASSERT_TRUE(loa.defined);
    std::vector<PanelLine> units, percents;
    for (const double limit : {loa.lower, loa.upper}) {
      const double share = scale == DifferenceScale::Percent ? limit / 100 : 2 * (limit - 1) / (limit + 1);
      units.push_back({LineStyle::LimitsOfAgreement, 0, share, false});
      percents.push_back({LineStyle::LimitsOfAgreement, 100 * share, 0, false});
    }
    ExpectLines(svg, a.layout.panel(PanelKind::AbsoluteDifference), LineStyle::LimitsOfAgreement, units);
    ExpectLines(svg, a.layout.panel(PanelKind::PercentDifference), LineStyle::LimitsOfAgreement, percents);
    const Panel& absolute = a.layout.panel(PanelKind::AbsoluteDifference);
    std::vector<std::pair<double, double>> expected;
    for (std::size_t i = 0; i < a.standard.size(); ++i)
      expected.emplace_back(absolute.frame.px((a.standard[i] + a.tested[i]) / 2),
                            absolute.frame.py(a.tested[i] - a.standard[i]));
    std::sort(expected.begin(), expected.end());
    const std::vector<std::pair<double, double>> drawn = PointsIn(svg, absolute);
    ASSERT_EQ(drawn.size(), expected.size());
    for (std::size_t i = 0; i < drawn.size(); ++i) {
      EXPECT_NEAR(drawn[i].first, expected[i].first, 1.0 / 256) << i;
      EXPECT_NEAR(drawn[i].second, expected[i].second, 1.0 / 256) << i;
    }
  }
}

// The mountain plot: the differences ascending, the i-th (from 1) at
// 100·i/(n + 1) folded at 50, joined in that order (cairo merges a point in
// line with its neighbours into their segment: such a point lies on it).
TEST(Figure, TheMountainPlotFoldsThePercentilesOfTheDifferences) {
  TempDir dir;
  const SvgDocument svg = DrawnSvg(trees(), "3", "4", dir);
  const Analysed a = Analyse(trees(), 3, 4);
  const Panel& panel = a.layout.panel(PanelKind::Mountain);
  std::vector<double> d;
  for (std::size_t i = 0; i < a.standard.size(); ++i) d.push_back(a.tested[i] - a.standard[i]);
  std::sort(d.begin(), d.end());
  std::vector<SvgPoint> expected;
  const double n = static_cast<double>(d.size());
  for (std::size_t i = 0; i < d.size(); ++i) {
    const double percentile = 100 * static_cast<double>(i + 1) / (n + 1);
    expected.push_back({panel.frame.px(d[i]), panel.frame.py(std::min(percentile, 100 - percentile))});
  }
  const std::vector<std::vector<SvgPoint>> curves = LinesIn(svg, panel, LineStyle::Mountain);
  ASSERT_EQ(curves.size(), 1u);
  const std::vector<SvgPoint>& drawn = curves.front();
  const auto same = [](SvgPoint p, SvgPoint q) { return std::hypot(p.x - q.x, p.y - q.y) < 1.0 / 128; };
  ASSERT_TRUE(same(drawn.front(), expected.front()) && same(drawn.back(), expected.back()));
  std::size_t j = 0;
  for (std::size_t k = 1; k < drawn.size(); ++k) {
    const SvgPoint from = drawn[k - 1];
    std::size_t next = j + 1;
    while (next < expected.size() && !same(drawn[k], expected[next])) {
      const SvgPoint p = expected[next], to = drawn[k];
      const double across = (to.x - from.x) * (p.y - from.y) - (to.y - from.y) * (p.x - from.x);
      EXPECT_LT(std::fabs(across) / std::hypot(to.x - from.x, to.y - from.y), 1.0 / 64) << "rank " << next;
      ++next;
    }
    ASSERT_LT(next, expected.size()) << "a drawn point at no difference";
    j = next;
  }
  EXPECT_EQ(j, expected.size() - 1);
}

}  // namespace
}  // namespace errscope::testing
