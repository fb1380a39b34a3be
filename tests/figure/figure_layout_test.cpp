// The figure's layout at every size the options allow: every text inside its
// panel (titles above the plot, labels beside it, the key's entries in its
// cell), none overlapping another, none below the smallest legible size, with
// the names of the example and with names that would not fit; the axes name
// the sign convention; the bins count every observation and the probability
// plots keep their extremes.
#include "figure/figure_layout.h"

#include <gtest/gtest.h>

#include <numeric>

#include "figure/figure_data.h"
#include "figure/figure_drawing.h"
#include "synthetic_figure.h"

namespace errscope::testing {
namespace {

// The name becomes the suffix of the generated test's name, so it must be unique and hold only
// letters, digits and underscores.
struct SizeCase {
  const char* name;
  int width, height;
};

class FigureLayoutAtSize : public ::testing::TestWithParam<SizeCase> {};

std::string Describe(const TextItem& t) { return "\"" + t.text + "\""; }

void ExpectEverythingFits(const FigureLayout& layout) {
  const Box figure{0, 0, static_cast<double>(layout.width), static_cast<double>(layout.height)};
  constexpr double SmallestText = 9;
  for (const TextItem& t : layout.title) {
    EXPECT_TRUE(figure.contains(t.box)) << Describe(t);
    EXPECT_GE(t.size, SmallestText) << Describe(t);
  }
  ASSERT_EQ(layout.panels.size(), 7u);
  for (const Panel& p : layout.panels) {
    SCOPED_TRACE(static_cast<int>(p.kind));
    EXPECT_TRUE(figure.contains(p.cell));
    ASSERT_FALSE(p.title.empty());
    for (const TextItem& t : p.title) {
      EXPECT_TRUE(p.cell.contains(t.box)) << Describe(t);
      EXPECT_GE(t.size, SmallestText) << Describe(t);
    }
    if (p.kind == PanelKind::Key) {
      ASSERT_GE(p.key.size(), 12u);
      for (const KeyEntry& e : p.key) {
        EXPECT_TRUE(p.cell.contains(e.sampleBox));
        for (const TextItem& t : e.text) {
          EXPECT_TRUE(p.cell.contains(t.box)) << Describe(t);
          EXPECT_GE(t.size, SmallestText) << Describe(t);
          EXPECT_FALSE(t.box.overlaps(e.sampleBox)) << Describe(t);
        }
      }
      continue;
    }
    const Box& plot = p.frame.plot;
    EXPECT_TRUE(p.cell.contains(plot));
    EXPECT_GE(plot.width, 100) << "a plot too narrow to read";
    EXPECT_GE(plot.height, 80) << "a plot too low to read";
    EXPECT_GE(p.xTicks.size(), 2u);
    EXPECT_GE(p.yTicks.size(), 2u);
    for (const TextItem& t : p.title) EXPECT_FALSE(t.box.overlaps(plot)) << Describe(t);
    for (const TextItem& t : p.labels) {
      EXPECT_TRUE(p.cell.contains(t.box)) << Describe(t);
      EXPECT_FALSE(t.box.overlaps(plot)) << Describe(t);
      EXPECT_GE(t.size, SmallestText) << Describe(t);
    }
  }
  const std::vector<const TextItem*> all = AllText(layout);
  for (std::size_t i = 0; i < all.size(); ++i)
    for (std::size_t j = i + 1; j < all.size(); ++j)
      EXPECT_FALSE(all[i]->box.overlaps(all[j]->box)) << Describe(*all[i]) << " meets " << Describe(*all[j]);
}

TEST_P(FigureLayoutAtSize, EveryTextFitsItsPanel) {
  const SizeCase& size = GetParam();
  const CairoTextMeasure measure;
  SyntheticFigure plain(100, 2);
  // The traces last until the test ends, so a failure in a later layout lists the earlier messages
  // as well; the most recent one names the failing data.
  SCOPED_TRACE("the example's names");
  ExpectEverythingFits(LayOutFigure(plain.request(size.width, size.height), measure));

  // Names far wider than any panel, in an 8-bit encoding that is not UTF-8,
  // and a long path: wrapped, shortened or ellipsized, never out of place.
  SyntheticFigure wordy(100, -3);
  // The escape \xe9 ends at the t because t is no hex digit; a following letter from a to f would
  // be taken into it. The title below repeats this name and so carries the same bytes.
  wordy.standardName = "reference_volume_measured_by_water_displacement_in_the_laboratory_\xe9t\xe9";
  wordy.testedName = "volume predicted from girth and height by the form factor equation of 1931";
  wordy.title = "/data/projects/forestry/cherry-trees/measurements/second-campaign/trees-with-long-names.dat: " +
                wordy.testedName + " tested against the standard " + wordy.standardName + ", n = 100";
  // The longer verdict also widens the last title line of the probability plots.
  wordy.verdict = "non-normal";
  SCOPED_TRACE("names that do not fit");
  ExpectEverythingFits(LayOutFigure(wordy.request(size.width, size.height), measure));

  // This data takes the binned path only while MostPointsDrawn is below 20000.
  SyntheticFigure many(20000, 2);
  SCOPED_TRACE("binned observations");
  ExpectEverythingFits(LayOutFigure(many.request(size.width, size.height), measure));
}

// The four corners of the range are all here: 640 and 10000 wide, each with the lowest and the
// greatest height. The odd size gives cell divisions that do not come out even.
INSTANTIATE_TEST_SUITE_P(Sizes, FigureLayoutAtSize,
                         ::testing::Values(SizeCase{"Smallest", 640, 480}, SizeCase{"Small", 800, 600},
                                           SizeCase{"Default", 1200, 900}, SizeCase{"Screen", 1920, 1080},
                                           SizeCase{"Portrait", 900, 1200}, SizeCase{"Banner", 2400, 600},
                                           SizeCase{"SmallestSquare", 640, 640}, SizeCase{"Odd", 641, 4999},
                                           SizeCase{"TallestNarrow", 640, 10000}, SizeCase{"WidestLow", 10000, 480},
                                           SizeCase{"Largest", 10000, 10000}),
                         [](const ::testing::TestParamInfo<SizeCase>& sized) { return sized.param.name; });

TEST(FigureLayout, TheAxesNameTheDifferencesTestedMinusStandard) {
  const CairoTextMeasure measure;
  // The synthetic data is a temporary that dies at the end of this statement, so the layout must
  // own everything read from it afterwards.
  const FigureLayout layout = LayOutFigure(SyntheticFigure(100, 2).request(), measure);
  const auto verticalLabel = [&](PanelKind kind) {
    for (const TextItem& t : layout.panel(kind).labels)
      if (t.vertical) return t.text;
    // A missing label yields an empty string, which fails the comparison and names the panel's
    // expected text. It is a std::string so that both returns have the same type.
    return std::string();
  };
  EXPECT_EQ(verticalLabel(PanelKind::AbsoluteDifference), "t \u2212 s (tested \u2212 standard)");
  EXPECT_EQ(verticalLabel(PanelKind::PercentDifference), "(t \u2212 s) / s, % (tested \u2212 standard)");
  // The probability plots order t − s, the opposite sign to the errors, and the label has to say
  // so.
  EXPECT_EQ(verticalLabel(PanelKind::AbsoluteProbability), "ordered t \u2212 s (errors negated)");
  EXPECT_EQ(verticalLabel(PanelKind::PercentProbability), "ordered (t \u2212 s) / s, % (errors negated)");
  EXPECT_EQ(verticalLabel(PanelKind::TestedAgainstStandard), "t (tested)");
  // The verdict is the last title item. Here 0.99 is above the critical 0.987, hence "normal".
  EXPECT_EQ(layout.panel(PanelKind::AbsoluteProbability).title.back().text,
            "r = 0.99, critical r (.05) = 0.987: normal");
}

TEST(FigureLayout, BinsCountEveryObservationBeyondTheDrawnPoints) {
  const CairoTextMeasure measure;
  // The switch is strict: exactly MostPointsDrawn observations are still drawn as points, and one
  // more turns to bins.
  for (const std::size_t n : {MostPointsDrawn, MostPointsDrawn + 1, std::size_t{300000}}) {
    SCOPED_TRACE(n);
    const FigureLayout layout = LayOutFigure(SyntheticFigure(n, 2).request(), measure);
    EXPECT_EQ(layout.binned, n > MostPointsDrawn);
    for (PanelKind kind :
         {PanelKind::AbsoluteDifference, PanelKind::PercentDifference, PanelKind::TestedAgainstStandard}) {
      const Bins& bins = layout.panel(kind).bins;
      if (!layout.binned) {
        EXPECT_TRUE(bins.counts.empty());
        continue;
      }
      EXPECT_LE(bins.columns, 120);
      EXPECT_LE(bins.rows, 120);
      // The start value fixes the type of the sum at 64 bits. Equality with n means that no
      // observation on a panel's edge is dropped or counted in two bins.
      EXPECT_EQ(std::accumulate(bins.counts.begin(), bins.counts.end(), std::uint64_t{0}), n);
      // The bound may exceed this panel's own fullest bin but never fall short of it.
      EXPECT_GE(bins.most, *std::max_element(bins.counts.begin(), bins.counts.end()));
    }
  }
}

// The passes over the observations split them into chunks on the request's
// threads: the frames (from the data's ranges), the bins and the document are
// those of one thread, with equal extremes planted at the ends of the data
// and about the borders of the chunks.
TEST(FigureLayout, ManyThreadsLayOutTheFigureOfOne) {
  const CairoTextMeasure measure;
  SyntheticFigure data(1000003, 2);
  const std::size_t n = data.standard.size();
  for (const std::size_t i : {std::size_t{0}, n / 2, n / 3 + 1, n - 1}) data.tested[i] = 140;
  for (const std::size_t i : {std::size_t{1}, n / 4, n / 2 - 1, n - 2}) data.standard[i] = 5;
  // PNG: an SVG's ids count on through the process's documents.
  ErrscopeFigureRequest one = data.request(800, 600, ErrscopeFigurePng);
  one.threads = 1;
  const FigureLayout expected = LayOutFigure(one, measure);
  const Document expectedPng = DrawDocument(one);
  const std::string expectedBytes(reinterpret_cast<const char*>(expectedPng->bytes), expectedPng->size);
  for (const int threads : {2, 3, 7, 64}) {
    SCOPED_TRACE(threads);
    ErrscopeFigureRequest many = one;
    many.threads = threads;
    const FigureLayout layout = LayOutFigure(many, measure);
    ASSERT_EQ(layout.panels.size(), expected.panels.size());
    for (std::size_t k = 0; k < layout.panels.size(); ++k) {
      const Panel &p = layout.panels[k], &q = expected.panels[k];
      EXPECT_EQ(p.frame.xMin, q.frame.xMin);
      EXPECT_EQ(p.frame.xMax, q.frame.xMax);
      EXPECT_EQ(p.frame.yMin, q.frame.yMin);
      EXPECT_EQ(p.frame.yMax, q.frame.yMax);
      EXPECT_EQ(p.bins.counts, q.bins.counts);
      EXPECT_EQ(p.bins.most, q.bins.most);
    }
    const Document png = DrawDocument(many);
    EXPECT_TRUE(std::string(reinterpret_cast<const char*>(png->bytes), png->size) == expectedBytes);
  }
}

TEST(FigureLayout, ProbabilityPlotsShowEvenlySpacedRanksAndTheExtremes) {
  EXPECT_EQ(ShownRanks(MostPointsDrawn).size(), MostPointsDrawn);
  // ShownRanks needs only the count, so a hundred million observations can be tried without making
  // any data.
  for (const std::size_t n : {MostPointsDrawn + 1, std::size_t{1000000}, std::size_t{123456789}}) {
    SCOPED_TRACE(n);
    const std::vector<std::size_t> ranks = ShownRanks(n);
    EXPECT_LE(ranks.size(), 2100u);
    EXPECT_TRUE(std::is_sorted(ranks.begin(), ranks.end()));
    // Sorted order alone would allow repeats; with no equal neighbours the ranks are strictly
    // increasing.
    EXPECT_EQ(std::adjacent_find(ranks.begin(), ranks.end()), ranks.end());
    // Ranks count from 0, so the first 50 are 0 to 49 and the last 50 end at n − 1.
    for (std::size_t k = 0; k < 50; ++k) {
      EXPECT_EQ(ranks[k], k);
      EXPECT_EQ(ranks[ranks.size() - 1 - k], n - 1 - k);
    }
    // Between the extremes no gap is wider than an even spacing allows.
    std::size_t widest = 0;
    for (std::size_t k = 1; k < ranks.size(); ++k) widest = std::max(widest, ranks[k] - ranks[k - 1]);
    // Two thousand evenly spaced ranks leave 1999 gaps, and rounding can widen one by 1. For a
    // million observations that is 999999 / 1999 = 500, plus 1, so at most 501.
    EXPECT_LE(widest, (n - 1) / 1999 + 1);
  }
}

}  // namespace
}  // namespace errscope::testing
