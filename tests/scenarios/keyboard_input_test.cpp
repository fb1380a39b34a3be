// Hostile keyboard input in stream mode: very long answers, control bytes in
// names, and the end of the answers at every question of a whole pass.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/sample_data.h"
#include "support/scenario.h"

namespace errscope::testing {
namespace {

constexpr std::size_t Long = 10'000;

bool contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

TEST(LongAnswers, TextAndNumericPromptsTakeTenThousandCharacters) {
  const std::string tenThousand(Long, 'q');
  struct Case {
    const char* name;
    std::string answers;
    std::string expected;  // on the screen at the last input wait, or on the final screen
  } cases[] = {
      {"file name: too long to be a name", tenThousand + "\n4\n", "Bad file name in line "},
      {"field count: leading zeros", "trees.dat\n" + std::string(Long - 1, '0') + "4\ngirth\nheight\nvolume\npredicted\n",
       "   4          predicted\n"},
      {"field count: trailing blanks", "trees.dat\n4" + std::string(Long - 1, ' ') + "\ngirth\nheight\nvolume\npredicted\n",
       "   4          predicted\n"},
      {"field count: beyond the single range",
       "trees.dat\n" + std::string(Long, '9') + "\n4\n",
       "9\n\nOverflow\nRedo from start\nNumber of fields in file                :"},
      {"field count: text after the number", "trees.dat\n4" + tenThousand + "\n4\n",
       "q\n\nRedo from start\nNumber of fields in file                :"},
      {"field name", "trees.dat\n4\n" + tenThousand + "\nheight\nvolume\npredicted\n",
       "\n  used as standard        :"},
  };
  for (const Case& c : cases) {
    const ScenarioRun run = runScenario(examplesDir(), c.answers);
    EXPECT_EQ(run.exitStatus, 1) << c.name;  // the answers run out
    bool shown = contains(run.finalScreen, c.expected);
    for (const std::string& screen : run.waits) shown = shown || contains(screen, c.expected);
    EXPECT_TRUE(shown) << c.name << "\n" << (run.waits.empty() ? "" : run.waits.back()) << "\n---\n" << run.finalScreen;
  }
  // That the long field name is kept whole: LoadDataFile.LongFieldNameIsKeptWhole.
}

// Every byte typed into a name reaches the screen as a cell and the frames as
// its code page 437 glyph: no control byte is ever written raw.
TEST(ControlBytes, TypedIntoANameShowAsGlyphs) {
  const std::string name = "a\x01\x07\x08\t\x1b[2J\x1f\x7f\xe9z";
  const std::string glyphs = "a☺•◘○←[2J▼⌂Θz";
  const ScenarioRun run = runScenario(examplesDir(), "trees.dat\n4\n" + name + "\nheight\nvolume\npredicted\n1\n");
  EXPECT_TRUE(contains(run.frames, "Variable name (in order in file); i.e. dbh: " + glyphs + "\n")) << run.frames;
  EXPECT_TRUE(contains(run.frames, "   1          " + glyphs + "\n"));            // the field table
  EXPECT_TRUE(contains(run.frames, "  used as standard        : A☺•◘○←[2J▼⌂ΘZ\n"));  // the chosen name
  for (unsigned char byte : run.frames)
    EXPECT_TRUE(byte >= 32 || byte == '\n' || byte == '\f') << "raw control byte " << int{byte};

  // The frames are valid UTF-8 throughout.
  std::size_t i = 0;
  while (i < run.frames.size()) {
    const auto lead = static_cast<unsigned char>(run.frames[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead >> 5 == 6 ? 2 : lead >> 4 == 14 ? 3 : lead >> 3 == 30 ? 4 : 0;
    ASSERT_NE(length, 0u) << "bad UTF-8 lead byte at " << i;
    ASSERT_LE(i + length, run.frames.size());
    for (std::size_t k = 1; k < length; ++k)
      ASSERT_EQ(static_cast<unsigned char>(run.frames[i + k]) >> 6, 2) << "bad UTF-8 at " << i;
    i += length;
  }
}

std::vector<std::string> linesOf(const std::string& answers) {
  std::vector<std::string> lines;
  for (std::size_t start = 0, end; (end = answers.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(answers.substr(start, end - start + 1));
  return lines;
}

// The answers end at each question and key wait of a whole pass in turn: the
// built program ends through the fatal-error display with "Input past end of
// file" and status 1, at once and without asking again.
TEST(EndOfInput, AtEveryQuestionOfAPass) {
  std::vector<std::string> prefixes;
  std::string prefix;
  for (const std::string& line : linesOf(TreesPass + "y\n")) {  // up to the reuse pass's field selection
    prefixes.push_back(prefix);
    prefix += line;
  }
  prefixes.push_back(prefix);
  for (const std::string& more : {
           std::string("trees.dat"),          // the last answer without a line end
           std::string("trees.dat\nabc\n"),   // after "Redo from start"
           std::string("trees.dat\n4\n\n\n"), // after empty field names
           TreesDialogue + "3\n3\n",          // at the key wait after the same field twice
           TreesDialogue + "9\n",             // at the key wait after an unknown field
           TreesDialogue + TreesFields + "6\n5\n",  // after a two-sided level refused
       })
    prefixes.push_back(more);

  for (const std::string& answers : prefixes) {
    const std::string shown = answers.substr(answers.size() > 40 ? answers.size() - 40 : 0);
    const ChildRun run = runProgram(examplesDir(), answers, std::chrono::seconds(10));
    EXPECT_FALSE(run.timedOut) << shown;
    EXPECT_EQ(run.exitStatus, 1) << shown;
    const std::string end = lastFrame(run.output);
    EXPECT_TRUE(contains(end, "Input past end of file in line ")) << shown << "\n" << end;
    EXPECT_FALSE(contains(end, "Hit any key"));
    // One frame per answer given and one per wait, no more: nothing was asked again.
    EXPECT_LE(framesOf(run.output).size(), linesOf(answers + "\n").size() + 3) << shown;
  }
}

}  // namespace
}  // namespace errscope::testing
