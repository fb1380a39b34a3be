// The figure's files: each kind written and valid (SVG parses as XML, PNG has
// the requested size, PDF is a whole PDF file), one file per tested field,
// and the points drawn in the SVG are the program's own error series.
#include <expat.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "analysis/run_analysis.h"
#include "analysis/steps.h"
#include "cli/data_input.h"
#include "cli/figure_layout.h"
#include "cli_run.h"
#include "support/scenario.h"
#include "support/temp_dir.h"

namespace errscope::testing {
namespace {

std::string trees() { return examplesDir() + "/trees.dat"; }

std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Svg {
  bool wellFormed = false;
  std::string root, width, height;
  std::vector<std::pair<double, double>> points;  // centres of the data points, in the SVG's units
};

// The fill cairo writes for the figure's point colour, and nothing else.
constexpr const char* PointFill = "fill:rgb(12.2%,46.7%,70.6%)";

std::pair<double, double> centreOf(const char* d) {
  std::istringstream in(d);
  double xMin = INFINITY, xMax = -INFINITY, yMin = INFINITY, yMax = -INFINITY;
  for (std::string word; in >> word;) {
    if (std::isalpha(static_cast<unsigned char>(word[0]))) continue;
    const double x = std::stod(word);
    double y;
    in >> y;
    xMin = std::min(xMin, x), xMax = std::max(xMax, x), yMin = std::min(yMin, y), yMax = std::max(yMax, y);
  }
  return {(xMin + xMax) / 2, (yMin + yMax) / 2};
}

Svg parseSvg(const std::string& text) {
  Svg svg;
  XML_Parser parser = XML_ParserCreate(nullptr);
  XML_SetUserData(parser, &svg);
  XML_SetStartElementHandler(parser, [](void* data, const XML_Char* name, const XML_Char** attributes) {
    Svg& s = *static_cast<Svg*>(data);
    std::string style, d;
    for (int k = 0; attributes[k]; k += 2) {
      const std::string key = attributes[k];
      if (key == "style") style = attributes[k + 1];
      if (key == "d") d = attributes[k + 1];
      if (s.root.empty() && key == "width") s.width = attributes[k + 1];
      if (s.root.empty() && key == "height") s.height = attributes[k + 1];
    }
    if (s.root.empty()) s.root = name;
    if (std::string(name) == "path" && style.find(PointFill) != std::string::npos) s.points.push_back(centreOf(d.c_str()));
  });
  svg.wellFormed = XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1) == XML_STATUS_OK;
  XML_ParserFree(parser);
  return svg;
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
      const Svg svg = parseSvg(bytes);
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

TEST(Figure, ThePointsAreTheProgramsErrorSeries) {
  for (const char* tested : {"4", "1"}) {
    SCOPED_TRACE(tested);
    TempDir dir;
    const std::string svgPath = (dir.path() / "fig.svg").string();
    ASSERT_EQ(runCli({"-s", "3", "-t", tested, "--plot", svgPath, trees()}).status, 0);
    const Svg svg = parseSvg(contents(svgPath));

    // The same analysis, through the program's own reading and steps.
    DataTable table = OpenDataTable({trees(), std::nullopt, {}});
    const auto field = static_cast<std::size_t>(std::stoi(tested));
    ReadDataValues(table, {{3, field}});
    const std::span<const float> standard = table.column<float>(3), testedValues = table.column<float>(field);
    AnalysisSeries<float> series;
    const AnalysisResult result = RunAnalysis<float>({trees(), {3, "3"}, {std::stoi(tested), tested}, {}},
                                                     standard, testedValues, series);
    FigureData data;
    data.standard.assign(standard.begin(), standard.end());
    for (std::size_t i = 0; i < standard.size(); ++i) {
      const ObservationErrors<float> errors = ComputeObservationErrors<float>(standard[i], testedValues[i]);
      data.absoluteErrors.push_back(errors.absolute);
      data.percentErrors.push_back(errors.percent);
    }
    data.absoluteSorted.assign(series.absolute.begin(), series.absolute.end());
    data.percentSorted.assign(series.percent.begin(), series.percent.end());
    data.scores.assign(series.scores.begin(), series.scores.end());
    const FigureLayout layout = LayOutFigure(result, data, {});

    std::vector<std::pair<double, double>> expected;
    for (std::size_t k = 0; k < 4; ++k) {
      const PanelContent& c = layout.content[k];
      ASSERT_EQ(c.x->size(), 31u);
      for (std::size_t i = 0; i < c.x->size(); ++i)
        expected.emplace_back(layout.frames[k].px((*c.x)[i]) * 0.75, layout.frames[k].py((*c.y)[i]) * 0.75);
    }
    EXPECT_EQ(layout.content[0].y, &data.absoluteSorted);
    EXPECT_EQ(layout.content[1].x, &data.scores);
    EXPECT_EQ(layout.content[2].x, &data.standard);
    EXPECT_EQ(layout.content[3].y, &data.percentErrors);

    std::vector<std::pair<double, double>> drawn = svg.points;
    ASSERT_EQ(drawn.size(), expected.size());
    std::sort(drawn.begin(), drawn.end());
    std::sort(expected.begin(), expected.end());
    // cairo holds coordinates in 24.8 fixed point: within 1/256 pixel.
    const double tolerance = 0.75 / 256;
    for (std::size_t i = 0; i < drawn.size(); ++i) {
      EXPECT_NEAR(drawn[i].first, expected[i].first, tolerance) << i;
      EXPECT_NEAR(drawn[i].second, expected[i].second, tolerance) << i;
    }
  }
}

}  // namespace
}  // namespace errscope::testing
