// The figure's documents: a million observations draw a bounded SVG (under
// 5 MB, a bounded count of points and bins); PNG and PDF are whole files of
// their kind; a request the drawing cannot honour is refused with a reason.
#include <gtest/gtest.h>

#include <stdexcept>

#include "figure/figure_drawing.h"
#include "figure/figure_style.h"
#include "support/svg_reader.h"
#include "synthetic_figure.h"

namespace errscope::testing {
namespace {

std::string Bytes(const Document& d) { return std::string(reinterpret_cast<const char*>(d->bytes), d->size); }

TEST(FigureDocument, AMillionObservationsMakeABoundedSvg) {
  const SyntheticFigure data(1000000, 2);
  const std::string svg = Bytes(DrawDocument(data.request()));
  EXPECT_LT(svg.size(), 5u << 20);
  const SvgDocument document = ReadSvg(svg);
  ASSERT_TRUE(document.wellFormed);
  std::size_t points = 0, squares = 0;
  for (const SvgPath& path : document.paths) {
    if (!path.fill) continue;
    const SvgColour& c = *path.fill;
    if (SameColour(c, PointColour.r, PointColour.g, PointColour.b)) points += path.subpaths.size();
    for (int level = 1; level <= BinLevels; ++level)
      if (SameColour(c, BinColour(level).r, BinColour(level).g, BinColour(level).b)) squares += path.subpaths.size();
  }
  // Two probability plots of at most 2,100 ranks, and the key's sample.
  EXPECT_GT(points, 2 * 2000u);
  EXPECT_LE(points, 2 * 2100u + 1);
  // Three binned panels of at most 120 × 120 squares, and the key's three samples.
  EXPECT_GT(squares, 3u);
  EXPECT_LE(squares, 3 * 120 * 120 + 3u);
}

TEST(FigureDocument, PngAndPdfAreWholeFilesOfTheirKind) {
  const SyntheticFigure data(200000, 2);
  const std::string png = Bytes(DrawDocument(data.request(800, 600, ErrscopeFigurePng)));
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.compare(0, 8, "\x89PNG\r\n\x1a\n"), 0);
  EXPECT_EQ(png.compare(png.size() - 8, 4, "IEND"), 0);
  const std::string pdf = Bytes(DrawDocument(data.request(800, 600, ErrscopeFigurePdf)));
  EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
  EXPECT_NE(pdf.find("%%EOF", pdf.size() - 8), std::string::npos);
}

TEST(FigureDocument, ARequestItCannotDrawIsRefusedWithItsReason) {
  const SyntheticFigure data(10, 1);
  struct Case {
    const char* reason;
    void (*spoil)(ErrscopeFigureRequest&);
  } cases[] = {
      {"format", [](ErrscopeFigureRequest& r) { r.format = 7; }},
      {"size", [](ErrscopeFigureRequest& r) { r.width = ERRSCOPE_FIGURE_SMALLEST_WIDTH - 1; }},
      {"size", [](ErrscopeFigureRequest& r) { r.height = ERRSCOPE_FIGURE_LARGEST_SIDE + 1; }},
      {"float nor double", [](ErrscopeFigureRequest& r) { r.valueBytes = 2; }},
      {"at least 3", [](ErrscopeFigureRequest& r) { r.n = 2; }},
      {"missing", [](ErrscopeFigureRequest& r) { r.scores = nullptr; }},
  };
  for (const Case& c : cases) {
    ErrscopeFigureRequest r = data.request();
    c.spoil(r);
    try {
      DrawDocument(r);
      ADD_FAILURE() << c.reason << ": drawn";
    } catch (const std::invalid_argument& refused) {
      EXPECT_NE(std::string(refused.what()).find(c.reason), std::string::npos) << refused.what();
    }
  }
  // A value that is not finite (no analysis leaves one) is refused as well.
  SyntheticFigure spoilt(10, 1);
  spoilt.tested[3] = INFINITY;
  EXPECT_THROW(DrawDocument(spoilt.request()), std::invalid_argument);
}

}  // namespace
}  // namespace errscope::testing
