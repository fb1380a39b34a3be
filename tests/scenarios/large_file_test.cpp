// Files larger than the arrays allow: the row count streams them, and the
// creation of DataMatrix refuses them ("Subscript out of range" above 16,384
// elements, "Overflow" for a row count that cannot be an array bound).
#include <gtest/gtest.h>

#include <fstream>

#include "core/fatal_error.h"
#include "support/child_process.h"
#include "support/scenario.h"
#include "support/temp_dir.h"

namespace errscope::testing {
namespace {

// `rows` lines of two fields.
void writeRows(const std::filesystem::path& file, long rows) {
  std::string block;
  for (int i = 0; i < 100'000; ++i) block += "1 2\n";
  std::ofstream out(file, std::ios::binary);
  for (long left = rows; left > 0; left -= 100'000) {
    const std::size_t n = static_cast<std::size_t>(std::min(left, 100'000L)) * 4;
    out.write(block.data(), static_cast<std::streamsize>(n));
  }
}

constexpr std::string_view TwoFieldAnswers = "rows.dat\n2\na\nb\n";

// (5,460 + 1) × (2 + 1) = 16,383 elements fit; one row more does not.
TEST(ArrayLimit, RowCountsAroundTheLimitsOfTwoFields) {
  struct Case {
    long rows;
    std::string countShown;
    std::string_view message;  // empty: loaded, the field selection follows
  } cases[] = {
      {5460, " 5460 ", {}},
      {5461, " 5461 ", msg::SubscriptOutOfRange},
      {32767, " 32767 ", msg::SubscriptOutOfRange},
      {32768, " 32768 ", msg::Overflow},
  };
  for (const Case& c : cases) {
    TempDir dir;
    writeRows(dir.path() / "rows.dat", c.rows);
    const ScenarioRun run = runScenario(dir.path().string(), TwoFieldAnswers);
    EXPECT_NE(screenWith(run, "Variable name", true).find(c.countShown + " Rows Read"), std::string::npos) << c.rows;
    EXPECT_EQ(run.exitStatus, 1);
    if (c.message.empty()) {
      EXPECT_NE(run.waits.back().find("  used as standard        :"), std::string::npos) << c.rows;
      continue;
    }
    // Refused when the matrix is created: after the field table, before the
    // fill, with the classic message, the limit and the way round it.
    EXPECT_NE(run.finalScreen.find("   2          b\n\n" + std::string(c.message) + ": the dialogue holds at most"),
              std::string::npos)
        << c.rows << "\n" << run.finalScreen;
    EXPECT_EQ(shownFailure(run.finalScreen),
              (ShownFailure{std::string(c.message) +
                                ": the dialogue holds at most 16384 values, (rows + 1) x (fields + 1), so at most 5460 "
                                "rows of 2 fields; this file has " +
                                std::to_string(c.rows) +
                                ". The command line reads files of any size: errscope -s FIELD -t FIELD FILE",
                            false}));
    EXPECT_EQ(run.finalScreen.find("Filling array"), std::string::npos) << c.rows;
  }
}

// Ten million lines are counted in constant memory and bounded time by the
// built program, which then refuses them with "Overflow".  The memory
// high-water mark is read while the program waits for the first field name,
// right after the count, and compared with that of a run on 6,000 lines.
TEST(ArrayLimit, TenMillionLinesAreCountedInConstantMemoryThenRefused) {
  TempDir dir;
  const auto peakAfterCount = [&dir](long rows) {
    writeRows(dir.path() / "rows.dat", rows);
    const ChildRun run = runProgram(dir.path(), {"rows.dat\n2\n", "Variable name (in order in file)", "a\nb\n"},
                                    std::chrono::seconds(60));
    std::filesystem::remove(dir.path() / "rows.dat");
    EXPECT_FALSE(run.timedOut) << rows << " rows";
    EXPECT_EQ(run.exitStatus, 1) << run.output.substr(run.output.size() - std::min<std::size_t>(run.output.size(), 800));
    EXPECT_GT(run.peakKbAtHold, 0) << rows << " rows: the count never finished";
    return std::pair{run, run.peakKbAtHold};
  };

  const auto [small, smallPeakKb] = peakAfterCount(6000);
  const auto [large, largePeakKb] = peakAfterCount(10'000'000);
  EXPECT_EQ(frameWith(large.output, "Rows Read").rfind("Opening ROWS.DAT to read number of rows...\n 1E+07  Rows Read\n", 0), 0u)
      << large.output.substr(0, 2000);
  const std::string end = lastFrame(large.output);
  EXPECT_NE(end.find("   2          b\n\nOverflow: the dialogue holds at most"), std::string::npos) << end;
  EXPECT_NE(shownFailure(end).message.find("this file has 10000000. The command line reads files of any size"),
            std::string::npos)
      << end;
  EXPECT_NE(lastFrame(small.output).find("   2          b\n\nSubscript out of range: the dialogue"), std::string::npos);

  // The count's memory does not grow with the file (40 MB here).
  EXPECT_LT(largePeakKb - smallPeakKb, 1024) << smallPeakKb << " kB for 1,000 lines, " << largePeakKb << " kB for 10^7";
#if !defined(__SANITIZE_ADDRESS__)
  EXPECT_LT(largePeakKb, 16 * 1024);
#endif
  RecordProperty("peak_kb_10M_lines", std::to_string(largePeakKb));
  RecordProperty("seconds_10M_lines", std::to_string(large.seconds));
}

}  // namespace
}  // namespace errscope::testing
