// The error stage: the file read again for the chosen fields, both error
// series built and sorted, and the timing line of each sort.
#include "dialogue/build_error_series.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/fatal_error.h"
#include "support/stage_fixture.h"

namespace errscope {
namespace {

using testing::elementsOf;
using testing::fatalMessageOf;
using testing::StageFixture;

TEST(BuildErrorSeries, WorkedExampleAndScreenRows) {
  StageFixture f;
  f.clock.readings = {100, 100.05f, 200, 200.5f};
  f.putChosenFields("10 12\n20 18\n50 50\n", 3, 2, 1, 2);
  // At the start of the second sort the percent errors are still in file order.
  std::vector<float> percentBeforeSecondSort;
  f.clock.beforeReading = [&](std::size_t reading) {
    if (reading == 2) percentBeforeSecondSort = elementsOf(f.state.RelativeErrors);
  };
  f.console.locate(12, 1);
  f.console.print(std::string(40, '#'));  // columns the timing line leaves alone
  f.console.locate(10, 1);

  BuildErrorSeries(f.state, f.console);

  EXPECT_EQ(elementsOf(f.state.StandardValues), (std::vector<float>{10, 20, 50}));
  EXPECT_EQ(elementsOf(f.state.TestedValues), (std::vector<float>{12, 18, 50}));
  EXPECT_EQ(elementsOf(f.state.AbsoluteErrors), (std::vector<float>{-2, 0, 2}));
  EXPECT_EQ(elementsOf(f.state.RelativeErrors), (std::vector<float>{-20, 0, 10}));
  EXPECT_EQ(percentBeforeSecondSort, (std::vector<float>{-20, 10, 0}));
  EXPECT_EQ(f.state.RowBuffer.upper(), 2);
  EXPECT_EQ(f.clock.taken(), 4u);

  EXPECT_EQ(f.row(10), "");
  EXPECT_EQ(f.row(11), "Calling Sorting Subprogram...");
  EXPECT_EQ(f.row(12), "The first sort took##    0.0500 seconds to run.");
  EXPECT_EQ(f.row(13), "The second sort took     0.5000 seconds to run.");
  EXPECT_EQ(f.console.row(), 14);
  EXPECT_EQ(f.console.screen().col(), 1);
}

TEST(BuildErrorSeries, FieldNumbersPickTheirColumns) {
  StageFixture f;
  f.putChosenFields("1 2 3\n", 1, 3, 3, 1);  // standard field 3, tested field 1
  f.console.locate(5, 1);
  BuildErrorSeries(f.state, f.console);
  EXPECT_EQ(f.state.StandardValues(1), 3);
  EXPECT_EQ(f.state.TestedValues(1), 1);
  EXPECT_EQ(f.state.AbsoluteErrors(1), 2);
  EXPECT_EQ(f.state.RelativeErrors(1), 66.666664f);
  // One observation: nothing to compare, both timing lines all the same.
  EXPECT_EQ(f.row(7), "The first sort took      0.0000 seconds to run.");
  EXPECT_EQ(f.row(8), "The second sort took     0.0000 seconds to run.");
}

TEST(SortErrorSeries, TimeAcrossMidnightUsesTheOverflowMark) {
  StageFixture f;
  f.clock.readings = {86399.99f, 0.01f};
  f.state.RowCount = 2;
  f.state.AbsoluteErrors.create(2);
  SortErrorSeries(f.state, f.console, ErrorSeries::Absolute);
  EXPECT_EQ(f.row(1), "The first sort took  %-86399.9800 seconds to run.");
}

TEST(BuildErrorSeries, FatalErrorsStopBeforeAnySort) {
  struct Case {
    const char* file;
    float rows;
    std::string_view message;
  };
  const std::vector<Case> cases = {
      {"10 12\n0 5\n", 2, msg::DivisionByZero},
      {"10 12\n0 0\n", 2, msg::Overflow},
      {"3E38 -3E38\n", 1, msg::Overflow},
      {"10 12\n20 18\n", 3, msg::InputPastEnd},
  };
  for (const Case& c : cases) {
    StageFixture f;
    f.putChosenFields(c.file, c.rows, 2, 1, 2);
    EXPECT_EQ(fatalMessageOf([&] { BuildErrorSeries(f.state, f.console); }), c.message) << c.file;
    EXPECT_FALSE(f.screenShows("sort took")) << c.file;
  }

  StageFixture gone;
  gone.putChosenFields("1 2\n", 1, 2, 1, 2);
  gone.state.DataFileTyped += ".missing";
  EXPECT_EQ(fatalMessageOf([&] { BuildErrorSeries(gone.state, gone.console); }), msg::FileNotFound);
}

}  // namespace
}  // namespace errscope
