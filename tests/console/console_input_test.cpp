// The keyboard dialogue around the answer parsers: prompt, marker, echo,
// refusals and their rows, end of input.
#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "core/fatal_error.h"
#include "support/fatal_message.h"
#include "support/scripted_console.h"

namespace errscope {
namespace {

using testing::ScriptedConsole;
using testing::fatalMessageOf;

// Plays typed text into a console and checks both the value returned and the rows left on the
// screen. Refused answers stay visible and the prompt is shown again, so row numbers count every
// attempt.
TEST(KeyboardInput, PromptMarkerEchoAndLineEnd) {
  ScriptedConsole d("answer\n42\n");
  EXPECT_EQ(d.console.inputText("Name", true), "answer");
  EXPECT_EQ(d.console.inputNumber("Count: ", false), 42.0f);
  // The true passed to inputText adds the question mark and blank; with false the prompt stands as
  // given.
  EXPECT_EQ(d.row(1), "Name? answer");
  EXPECT_EQ(d.row(2), "Count: 42");
  EXPECT_EQ(d.console.row(), 3);
  EXPECT_EQ(d.console.screen().col(), 1);
}

TEST(KeyboardInput, RefusedAnswerLeavesAnEmptyRowThenTheMessage) {
  ScriptedConsole d("12abc\n1E39\n7\n");
  EXPECT_EQ(d.console.inputNumber("N: ", false), 7.0f);
  // 12abc is no number and is only asked again; 1E39 is one, but exceeds the largest float, about
  // 3.4E38, so Overflow comes first.
  const char* expected[] = {"N: 12abc", "", "Redo from start", "N: 1E39", "", "Overflow", "Redo from start", "N: 7"};
  for (int r = 1; r <= 8; ++r) EXPECT_EQ(d.row(r), expected[r - 1]) << "row " << r;
}

TEST(KeyboardInput, WholeNumberOverflowIsRefused) {
  ScriptedConsole d("40000\n3.5\n");
  // 40000 is refused, but a fraction is not: 3.5 is rounded to 4.
  EXPECT_EQ(d.console.inputWhole("W ", false), 4);
  EXPECT_EQ(d.row(3), "Overflow");
  EXPECT_EQ(d.row(4), "Redo from start");
}

TEST(KeyboardInput, TextWithCommaIsRefusedUnlessQuoted) {
  ScriptedConsole d("a,b\n\"a,b\"\n");
  EXPECT_EQ(d.console.inputText("", false), "a,b");
  EXPECT_EQ(d.row(3), "Redo from start");
}

TEST(KeyboardInput, EndOfInputIsInputPastEndOfFile) {
  ScriptedConsole d("");
  EXPECT_EQ(fatalMessageOf([&] { d.console.inputText("Q ", false); }), "Input past end of file");
  ScriptedConsole k("");
  EXPECT_THROW(k.console.keyWait(), FatalError);
}

TEST(KeyboardInput, LongAnswerWrapsAndScrollsWithoutLoss) {
  const std::string answer(10001, '7');
  ScriptedConsole d(answer + "\n");
  EXPECT_EQ(d.console.inputText("", false), answer);
  // With 80 columns, 10001 characters fill 125 rows and leave one 7, on row 23 after the line end
  // scrolls.
  EXPECT_EQ(d.console.row(), 24);
  EXPECT_EQ(d.row(23), "7");
}

}  // namespace
}  // namespace errscope
