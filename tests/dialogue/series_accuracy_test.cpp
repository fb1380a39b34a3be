// The accuracy stages of one error series: the t value, the normal-theory
// and the distribution-free measures from WorkErrors, and the dispatch of a
// series to one of them.
#include "dialogue/series_accuracy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/fatal_error.h"
#include "support/stage_fixture.h"

namespace errscope {
namespace {

using testing::fatalMessageOf;
using testing::putSeries;
using testing::StageFixture;

// The published values of the four-term Cornish–Fisher expansion (to three
// decimals), each from the tail probability and the degrees of freedom in
// the state; the rows differ in one of the two at a time.
TEST(ComputeTValue, ReadsTailAndDegreesIntoTValue) {
  struct Case {
    float tail, degrees;
    double t;
  };
  const std::vector<Case> cases = {{0.05f, 10, 1.813}, {0.025f, 10, 2.229},  {0.005f, 10, 3.170},
                                   {0.975f, 10, -2.229}, {0.025f, 30, 2.043}, {0.025f, 1, 11.310}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "p = " << c.tail << ", nu = " << c.degrees);
    AnalysisState state;
    state.TailProbability = c.tail;
    state.DegreesOfFreedom = c.degrees;
    state.RowCount = 99;  // not read: the degrees of freedom are
    ComputeTValue(state);
    EXPECT_NEAR(state.TValue, c.t, 0.0005);
    EXPECT_EQ(state.TailProbability, c.tail);
    EXPECT_EQ(state.DegreesOfFreedom, c.degrees);
  }
}

TEST(ComputeNormalMeasures, UsesElementsOneToRowCountAndStoresResults) {
  StageFixture f;
  f.putWorkErrors({-1, 0, 1, 2, 3, 1000});  // WorkErrors 0..6
  f.state.RowCount = 5;                      // elements 0 and 6 are not part of the series
  f.state.DegreesOfFreedom = 4;
  f.state.WorkErrors(0) = 1000;
  ComputeNormalMeasures(f.state);
  EXPECT_EQ(f.state.SeriesResults.bias, 1.0f);
  EXPECT_NEAR(f.state.SeriesResults.stdDev, 1.581139, 5e-7);
  EXPECT_NEAR(f.state.TValue, 2.7766, 5e-5);
  EXPECT_NEAR(f.state.SeriesResults.confidenceHalfWidth, 1.9633, 5e-5);
  EXPECT_NEAR(f.state.SeriesResults.predictionHalfWidth, 4.8092, 5e-5);
  EXPECT_EQ(f.screenText(), std::string(25, '\n'));  // prints nothing
}

TEST(ComputeNormalMeasures, SeriesLongerThanWorkErrorsIsSubscriptOutOfRange) {
  StageFixture f;
  f.putWorkErrors({-1, 0, 1, 2});
  f.state.RowCount = 5;
  f.state.DegreesOfFreedom = 4;
  EXPECT_EQ(fatalMessageOf([&] { ComputeNormalMeasures(f.state); }), msg::SubscriptOutOfRange);
}

TEST(ComputeDistributionFreeMeasures, HeadingProgressLineAndResults) {
  StageFixture f;
  f.putWorkErrors({1, 2, 10});
  f.console.locate(4, 1);
  ComputeDistributionFreeMeasures(f.state, f.console);

  EXPECT_EQ(f.row(4), "Routine to compute accuracy when error not normal.");
  // Columns 20–25 hold the percentage, the label's '%' stays in column 26.
  EXPECT_EQ(f.terminal.progressRows, (std::vector<std::string>{"        Completed:  33.33%",
                                                               "        Completed:  66.67%",
                                                               "        Completed: 100.00%"}));
  EXPECT_EQ(f.console.row(), 7);
  EXPECT_EQ(f.console.screen().col(), 1);

  EXPECT_EQ(f.state.SeriesResults.bias, 2.0f);
  EXPECT_NEAR(f.state.SeriesResults.stdDev, 6.3134, 5e-5);
  EXPECT_NEAR(f.state.TValue, 4.2728, 5e-5);
  EXPECT_NEAR(f.state.SeriesResults.confidenceHalfWidth, 15.5746, 5e-5);
  EXPECT_NEAR(f.state.SeriesResults.predictionHalfWidth, 31.1491, 5e-5);
}

TEST(ComputeDistributionFreeMeasures, ProgressRedrawnOncePerPass) {
  StageFixture f;
  f.putWorkErrors({-3, -1, 0, 0.5f, 1, 1.5f, 2, 2.5f, 4, 12});
  f.console.locate(4, 1);
  ComputeDistributionFreeMeasures(f.state, f.console);

  ASSERT_EQ(f.terminal.progressRows.size(), 10u);
  EXPECT_EQ(f.terminal.progressRows.front(), "        Completed:  10.00%");
  EXPECT_EQ(f.terminal.progressRows[4], "        Completed:  50.00%");
  EXPECT_EQ(f.terminal.progressRows.back(), "        Completed: 100.00%");
}

// The series is copied into WorkErrors and measured by the routine its flag
// names; the results are returned and left in SeriesResults.
TEST(ComputeSeriesAccuracy, FlagChoosesTheRoutine) {
  struct Case {
    const char* flag;
    double stdDev, confidence, prediction;  // of the five errors -1 .. 3, bias 1
    std::size_t progressRedraws;
  };
  const std::vector<Case> cases = {{"N", 1.581139, 1.9633, 4.8092, 0}, {"Y", 1.6470, 2.0451, 5.0094, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flag);
    StageFixture f;
    f.putWorkErrors({0, 0, 0, 0, 0});
    putSeries(f.state.AbsoluteErrors, {-1, 0, 1, 2, 3});
    const AccuracyMeasures m = ComputeSeriesAccuracy(f.state, f.console, f.state.AbsoluteErrors, c.flag, "ABSOLUTE");

    EXPECT_EQ(f.row(3), "Computing results for the ABSOLUTE errors");
    EXPECT_EQ(f.row(4), c.progressRedraws ? "Routine to compute accuracy when error not normal." : "");
    EXPECT_EQ(f.terminal.progressRows.size(), c.progressRedraws + 1);  // and one redraw at the end
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(f.state.WorkErrors(i), f.state.AbsoluteErrors(i));
    EXPECT_EQ(m.bias, 1.0f);
    EXPECT_NEAR(m.stdDev, c.stdDev, 5e-5);
    EXPECT_NEAR(m.confidenceHalfWidth, c.confidence, 5e-5);
    EXPECT_NEAR(m.predictionHalfWidth, c.prediction, 5e-5);
    EXPECT_NEAR(f.state.TValue, 2.7766, 5e-5);
    EXPECT_EQ(f.state.SeriesResults.stdDev, m.stdDev);
  }
}

}  // namespace
}  // namespace errscope
