// The choice of the standard and the tested field, run in-process.
#include "dialogue/field_selection.h"

#include <gtest/gtest.h>

#include <string>

#include "support/stage_fixture.h"

namespace errscope {
namespace {

using testing::StageFixture;

// Four named fields, as the file dialogue leaves them.
void putFourFields(StageFixture& f) {
  f.state.FieldCount = 4;
  testing::putFieldNames(f.state, {"girth", "height", "volume", "predicted"});
}

bool anyWaitShows(const StageFixture& f, std::string_view text) {
  for (const std::string& screen : f.terminal.waits)
    if (screen.find(text) != std::string::npos) return true;
  return false;
}

// Typed numbers are rounded half to even; each chosen name is shown in upper
// case and colour 15 over the typed number, from column 29.
TEST(SelectFields, HalvesGoToTheEvenFieldAndTheNameIsShown) {
  StageFixture f("2.5\n3.5\n");
  putFourFields(f);
  SelectFields(f.state, f.console);
  EXPECT_EQ(f.state.StandardField, 2);
  EXPECT_EQ(f.state.TestedField, 4);
  EXPECT_EQ(f.row(1), "Enter variable no. for the variable");
  EXPECT_EQ(f.row(2), "  used as standard        : HEIGHT");
  EXPECT_EQ(f.row(3), "  being tested            : PREDICTED");
  EXPECT_EQ(f.console.screen().cell(2, 28).colour, 7);
  EXPECT_EQ(f.console.screen().cell(2, 29).colour, 15);
  EXPECT_EQ(f.console.screen().cell(2, 34).colour, 15);
}

// The same field twice and a number that names no field are refused, each
// after a key press, and both numbers are asked again.
TEST(SelectFields, SameFieldAndUnknownNumbersAreAskedAgain) {
  StageFixture f("2\n2\n\n9\n\n1\n0\n\n1\n3\n");
  putFourFields(f);
  SelectFields(f.state, f.console);
  EXPECT_EQ(f.state.StandardField, 1);
  EXPECT_EQ(f.state.TestedField, 3);
  EXPECT_TRUE(anyWaitShows(f, "That's not going to get you very far.\nPress a key to select again."));
  EXPECT_TRUE(anyWaitShows(f, "  used as standard        : 9\n\nThere is no variable with that number."));
  EXPECT_TRUE(anyWaitShows(f, "  being tested            : 0\n\nThere is no variable with that number."));
}

}  // namespace
}  // namespace errscope
