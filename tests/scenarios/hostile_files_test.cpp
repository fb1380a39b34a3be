// Hostile data files and file names, through the whole program: what the row
// count reports, whether the load gets through to the field selection or ends
// through the fatal-error display, and which values the load put in DataMatrix.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cfloat>
#include <vector>

#include "support/scenario.h"
#include "support/stage_fixture.h"
#include "support/temp_dir.h"

namespace errscope::testing {
namespace {

using namespace std::string_literals;

constexpr std::string_view LoadedMarker = "\n  used as standard        :";
const std::vector<float> OneToSix = {1, 2, 3, 4, 5, 6};

struct HostileFile {
  const char* name;
  std::string bytes;
  std::string countLines;        // text the count leaves on the screen, ending in the row count
  std::vector<float> values;     // DataMatrix rows 1.. of two fields, when the load gets through
  std::string message = {};      // else the message that ends the load, on rows of its own
};

void PrintTo(const HostileFile& c, std::ostream* os) { *os << c.name; }

class HostileFiles : public ::testing::TestWithParam<HostileFile> {};

TEST_P(HostileFiles, CountLoadAndOutcome) {
  const HostileFile& c = GetParam();
  TempDir dir;
  dir.write("h.dat", c.bytes);
  const std::string answers = "h.dat\n2\nfirst\nsecond\n";

  const ScenarioRun run = runScenario(dir.path().string(), answers);
  const std::string names = screenWith(run, "Variable name", true);
  EXPECT_NE(names.find("Opening H.DAT to read number of rows...\n" + c.countLines + "  Rows Read\n"),
            std::string::npos)
      << names;
  EXPECT_EQ(run.exitStatus, 1);  // the answers end at the field selection, if not before
  if (c.message.empty()) {
    EXPECT_FALSE(run.waits.empty() || run.waits.back().find(LoadedMarker) == std::string::npos) << run.finalScreen;
    EXPECT_NE(run.finalScreen.find("Input past end of file in line "), std::string::npos);
  } else {
    EXPECT_NE(run.finalScreen.find("Filling array... Please Wait."), std::string::npos) << run.finalScreen;
    EXPECT_EQ(shownFailure(run.finalScreen), (ShownFailure{c.message, false})) << run.finalScreen;
    EXPECT_EQ(run.finalScreen.find(LoadedMarker), std::string::npos);
    return;
  }

  // The same dialogue and load in-process, for the values loaded.
  StageFixture load(answers);
  ASSERT_EQ(load.loadDataFileIn(dir.path()), "");
  const int rows = static_cast<int>(c.values.size() / 2);
  ASSERT_EQ(load.state.RowCount, static_cast<float>(rows));
  std::vector<float> loaded;
  for (int r = 1; r <= rows; ++r)
    for (int f = 1; f <= 2; ++f) loaded.push_back(load.state.DataMatrix(r, f));
  EXPECT_EQ(loaded, c.values);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileFiles,
    ::testing::Values(
        HostileFile{"NulBytesAnywhere", "\0"s "1\0\0 2\n\0\n3 \0"s "4\n5 6\0"s, "Blank Line:''  Row #: 1\n 3", OneToSix},
        HostileFile{"CtrlZAfterALineEndsTheFile", "1 2\n3 4\n5 6\n\x1a" "7 8\n9 10\n", " 3", OneToSix},
        HostileFile{"CtrlZInsideALineEndsTheFile", "1 2\n3 4\n5 6\x1a" "99\n7 8\n", " 3", OneToSix},
        HostileFile{"CtrlZCutsTheLastRowShort", "1 2\n3 4\n5\x1a 6\n", " 3", {}, "Data file line 3 holds 1 value, not 2"},
        HostileFile{"LineFeedsOnly", "1 2\n3 4\n5 6\n", " 3", OneToSix},
        HostileFile{"CarriageReturnsOnly", "1 2\r3 4\r5 6\r", " 3", OneToSix},
        HostileFile{"CarriageReturnLineFeeds", "1 2\r\n3 4\r\n5 6\r\n", " 3", OneToSix},
        HostileFile{"MixedLineEnds", "1 2\r\n3 4\r5 6\n", " 3", OneToSix},
        HostileFile{"LineFeedCarriageReturnIsTwoLineEnds", "1 2\n\r3 4\n\r5 6\n\r",
                    "Blank Line:''  Row #: 1\nBlank Line:''  Row #: 2\nBlank Line:''  Row #: 3\n 3", OneToSix},
        HostileFile{"LastLineWithoutLineEnd", "1 2\n3 4\n5 6", " 3", OneToSix},
        HostileFile{"LastLineWithoutLineEndAfterCarriageReturns", "1 2\r3 4\r5 6", " 3", OneToSix},
        HostileFile{"TabsSeparateValues", "1\t0\n\t3 4\t\n \t\n5\t \t6\t \n", "Blank Line:'  '  Row #: 2\n 3",
                    {1, 0, 3, 4, 5, 6}},
        HostileFile{"ExponentWithoutDigits", "1E 2d\n2d -3.5e+1\n1.5E 7\n", " 3", {1, 2, 2, -35, 1.5f, 7}},
        HostileFile{"TextWithoutADigitIsAMissingValue", "1 2\n1E NA\n5 6\n", " 3", {},
                    "Missing value \"NA\" in data file line 2, field 2"},
        HostileFile{"TextAfterTheNumberIsRefused", "1 2\n1E D5\n5 6\n", " 3", {},
                    "Data file line 2, field 2: \"D5\" is not a number"},
        HostileFile{"QuotedValuesAreWhatTheQuotesHold", "\"1\",\"2\"\n\"3\" 4\n5 \"6\"\n", " 3", OneToSix},
        HostileFile{"EdgesOfTheSingleRange", "3.4028235E38 -3.4028235E38\n1E-50 -1E-50\n1E-45 5\n", " 3",
                    {FLT_MAX, -FLT_MAX, 0, -0.0f, 1.4e-45f, 5}},
        HostileFile{"ValueAboveTheSingleRange", "1 2\n1E39 4\n5 6\n", " 3", {},
                    "Data file line 2, field 1: \"1E39\" is beyond the single-precision range"},
        HostileFile{"ValueBelowTheSingleRange", "1 2\n3 -1E39\n5 6\n", " 3", {},
                    "Data file line 2, field 2: \"-1E39\" is beyond the single-precision range"},
        HostileFile{"JustAboveTheLargestSingle", "1 2\n3 4\n5 3.4028236E38\n", " 3", {},
                    "Data file line 3, field 2: \"3.4028236E38\" is beyond the single-precision range"}),
    [](const ::testing::TestParamInfo<HostileFile>& tc) { return std::string(tc.param.name); });

// Expects the typed name to open the sample and the load to reach the field selection.
void expectLoaded(const std::filesystem::path& dir, const std::string& typed) {
  const ScenarioRun run = runScenario(dir.string(), typed + "\n2\na\nb\n");
  EXPECT_TRUE(!run.waits.empty() && run.waits.back().find(LoadedMarker) != std::string::npos)
      << typed << "\n" << run.finalScreen;
}

// What the typed file name opens.  Each case is a name typed at the prompt and
// what is in the directory; the outcome is the count of the file it opened or
// the message that ended the program.
TEST(HostileNames, WhatTheTypedNameOpens) {
  const std::string sample = "1 2\n3 4\n5 6\n";
  struct Case {
    std::string typed;
    std::vector<std::string> files;  // regular files holding the sample
    std::string_view message;        // empty: the count and load succeed
  } cases[] = {
      {"\"s.dat \"", {"s.dat "}, {}},            // a trailing blank kept by quotes
      {"\"s.dat \"", {"s.dat"}, msg::FileNotFound},
      {"s.dat   ", {"s.dat "}, msg::FileNotFound},  // unquoted: trailing blanks dropped
      {"\"  s.dat\"", {"  s.dat"}, {}},           // leading blanks kept by quotes
      {"\"a,b.dat\"", {"a,b.dat"}, {}},
      {"mIxEd.DaT", {"Mixed.dat"}, {}},           // matches only ignoring letter case
      {"x\x01y.dat", {"x\x01y.dat"}, {}},         // a control byte in the name
      {"x\0y.dat"s, {}, msg::BadFileName},
      {std::string(300, 'n'), {}, msg::BadFileName},
      {"sub", {}, msg::PathFileAccess},           // a directory found ignoring case
      {"fifo.dat", {}, msg::PathFileAccess},      // a named pipe: refused, never waited on
      {"dangling.dat", {}, msg::FileNotFound},    // a symbolic link to nothing
      {"link.dat", {}, {}},                       // a symbolic link to a regular file
  };
  for (const Case& c : cases) {
    TempDir dir;
    for (const std::string& name : c.files) dir.write(name, sample);
    std::filesystem::create_directory(dir.path() / "sub");
    ASSERT_EQ(::mkfifo((dir.path() / "fifo.dat").c_str(), 0600), 0);
    std::filesystem::create_symlink(dir.path() / "gone", dir.path() / "DANGLING.DAT");
    dir.write("target", sample);
    std::filesystem::create_symlink(dir.path() / "target", dir.path() / "LINK.DAT");

    const ScenarioRun run = runScenario(dir.path().string(), c.typed + "\n2\na\nb\n");
    const std::string shown = c.typed.substr(0, 20);
    EXPECT_EQ(run.exitStatus, 1) << shown;
    if (c.message.empty()) {
      EXPECT_NE(screenWith(run, "Variable name").find(" 3  Rows Read"), std::string::npos) << shown;
      EXPECT_NE(run.waits.back().find(LoadedMarker), std::string::npos) << shown << "\n" << run.finalScreen;
    } else {
      EXPECT_NE(run.finalScreen.find(std::string(c.message) + " in line "), std::string::npos)
          << shown << "\n" << run.finalScreen;
    }
  }
}

// Letter case is ignored for every part of the name, not only its last one: a
// directory part typed in lower case, and so any absolute name, is found.
TEST(HostileNames, DirectoryPartsAreFoundWhateverTheirCase) {
  const std::string sample = "1 2\n3 4\n5 6\n";
  TempDir dir;
  std::filesystem::create_directories(dir.path() / "sub" / "Deeper");
  dir.write("sub/s.dat", sample);
  dir.write("sub/Deeper/t.dat", sample);
  dir.write("u.dat", sample);
  expectLoaded(dir.path(), "sub/s.dat");
  expectLoaded(dir.path(), "./sub/deeper/T.DAT");
  expectLoaded(dir.path(), "./u.dat");
  expectLoaded(dir.path(), (dir.path() / "u.dat").string());  // an absolute name, as a user may type it
}

// The name is opened as typed; only when no such file exists does the one
// entry matching it ignoring case stand in for it.
TEST(HostileNames, TheExactNameIsOpenedThoughACaseTwinExists) {
  TempDir dir;
  dir.write("s.dat", "1 2\n3 4\n5 6\n");
  dir.write("S.Dat", "1 2\n");
  expectLoaded(dir.path(), "s.dat");
}

}  // namespace
}  // namespace errscope::testing
