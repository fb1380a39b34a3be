// The data file dialogue and load run in-process: what they leave in the
// state.  The screens of the dialogue are checked by the scenarios.
#include "dialogue/file_dialogue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/sample_data.h"
#include "support/scenario.h"
#include "support/stage_fixture.h"

namespace errscope {
namespace {

using testing::examplesDir;
using testing::StageFixture;

std::vector<float> matrixRow(const AnalysisState& state, int row) {
  std::vector<float> values;
  for (int field = 1; field <= state.FieldCount; ++field) values.push_back(state.DataMatrix(row, field));
  return values;
}

TEST(LoadDataFile, FirstPassAsksCountsNamesAndLoads) {
  StageFixture f(testing::TreesDialogue);
  ASSERT_EQ(f.loadDataFileIn(examplesDir()), "");
  EXPECT_EQ(f.state.DataFileTyped, "trees.dat");
  EXPECT_EQ(f.state.DataFileName, "TREES.DAT");
  EXPECT_EQ(f.state.FieldCount, 4);
  EXPECT_EQ(f.state.RowCount, 31);
  ASSERT_EQ(f.state.FieldNames.upper(), 4);
  EXPECT_EQ(f.state.FieldNames(1), "girth");
  EXPECT_EQ(f.state.FieldNames(4), "predicted");
  ASSERT_EQ(f.state.DataMatrix.rowUpper(), 31);
  ASSERT_EQ(f.state.DataMatrix.colUpper(), 4);
  // The first and last lines of examples/trees.dat.
  EXPECT_EQ(matrixRow(f.state, 1), (std::vector<float>{8.3f, 70, 10.3f, 11.0f}));
  EXPECT_EQ(matrixRow(f.state, 31), (std::vector<float>{20.6f, 87, 77.0f, 84.6f}));
}

// A reuse pass keeps name, counts and field names and asks nothing (there
// are no answers left to give): it lists the fields and loads the file again.
TEST(LoadDataFile, ReusePassAsksNothingAndLoadsAgain) {
  StageFixture f(testing::TreesDialogue);
  ASSERT_EQ(f.loadDataFileIn(examplesDir()), "");
  f.state.DataMatrix(1, 1) = -1;
  const std::size_t waitsOfTheFirstPass = f.terminal.waits.size();

  ASSERT_EQ(f.loadDataFileIn(examplesDir()), "");
  EXPECT_EQ(f.terminal.waits.size(), waitsOfTheFirstPass);
  EXPECT_EQ(f.state.DataMatrix(1, 1), 8.3f);
  EXPECT_EQ(f.row(2), "Variable No.  Variable");
  EXPECT_EQ(f.row(3), "   1          girth");
}

TEST(LoadDataFile, LongFieldNameIsKeptWhole) {
  const std::string tenThousand(10'000, 'q');
  StageFixture f("trees.dat\n4\n" + tenThousand + "\nheight\nvolume\npredicted\n");
  ASSERT_EQ(f.loadDataFileIn(examplesDir()), "");
  EXPECT_EQ(f.state.FieldNames(1), tenThousand);
  EXPECT_EQ(f.state.FieldNames(2), "height");
}

// Too few rows: no field names are asked (none are given here), no matrix is
// made, and the caller is told to end.
TEST(LoadDataFile, TooFewRowsIsRefusedBeforeTheFieldNames) {
  StageFixture f("two.dat\n2\n");
  f.dir.write("two.dat", "1 2\n3 4\n");
  bool analysable = true;
  {
    testing::InDirectory here(f.dir.path());
    EXPECT_EQ(testing::fatalMessageOf([&] { analysable = LoadDataFile(f.state, f.console); }), "");
  }
  EXPECT_FALSE(analysable);
  EXPECT_EQ(f.state.RowCount, 2);
  EXPECT_FALSE(f.state.DataMatrix.exists());
  EXPECT_TRUE(f.screenShows("An analysis needs at least 3 rows of data; this file has too few."));
}

}  // namespace
}  // namespace errscope
