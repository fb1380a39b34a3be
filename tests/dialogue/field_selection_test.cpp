// The choice of the standard and the tested field, run in-process.
#include "dialogue/field_selection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// The same field twice (also 2.5 and 2, which round to one field) and a
// number that names no field are refused, each after a key press, and both
// numbers are asked again.
TEST(SelectFields, SameFieldAndUnknownNumbersAreAskedAgain) {
  StageFixture f("2.5\n2\n\n9\n\n1\n0\n\n1\n3\n");
  putFourFields(f);
  SelectFields(f.state, f.console);
  EXPECT_EQ(f.state.StandardField, 1);
  EXPECT_EQ(f.state.TestedField, 3);
  EXPECT_TRUE(anyWaitShows(f, "  used as standard        : HEIGHT\n  being tested            : HEIGHT\n\n"
                              "That's not going to get you very far.\nPress a key to select again."));
  EXPECT_TRUE(anyWaitShows(f, "  used as standard        : 9\n\nThere is no variable with that number."));
  EXPECT_TRUE(anyWaitShows(f, "  being tested            : 0\n\nThere is no variable with that number."));
}

// The name is written over the typed answer and the rest of the row stays:
// field 12 named "x" shows X and the typed 2 behind it.
TEST(SelectFields, ShortNameEchoLeavesTheTypedDigitsBehindIt) {
  StageFixture f("x\n12\n1\n");
  f.state.FieldCount = 12;
  std::vector<std::string> names;
  for (int i = 1; i <= 11; ++i) names.push_back("field" + std::to_string(i));
  names.push_back("x");
  testing::putFieldNames(f.state, names);
  SelectFields(f.state, f.console);
  EXPECT_EQ(f.state.StandardField, 12);
  EXPECT_TRUE(anyWaitShows(f, "  used as standard        : X2\n"));
}

}  // namespace
}  // namespace errscope
