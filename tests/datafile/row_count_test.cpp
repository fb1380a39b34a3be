// The row count: the lines of a data file that are not blank, with every
// blank line reported by its length and the rows counted before it.
#include "datafile/row_count.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/fatal_error.h"
#include "support/fatal_message.h"
#include "support/temp_dir.h"

namespace errscope {
namespace {

using namespace std::string_literals;
using testing::TempDir;

struct Counted {
  float rows = 0;
  std::vector<std::pair<std::size_t, float>> blankLines;  // length, rows before
  int linesRead = 0;
  int headingLines = 0;
};

Counted countRowsOf(const std::string& bytes) {
  TempDir dir;
  Counted counted;
  RowCountWatch watch;
  watch.beforeLine = [&] { ++counted.linesRead; };
  watch.blankLine = [&](std::size_t length, float rowsBefore) { counted.blankLines.emplace_back(length, rowsBefore); };
  watch.headingLine = [&] { ++counted.headingLines; };
  counted.rows = CountRows(dir.write("rows.dat", bytes), watch);
  return counted;
}

TEST(CountRows, BlankLinesAreReportedNotCounted) {
  struct Case {
    const char* name;
    std::string bytes;
    float rows;
    std::vector<std::pair<std::size_t, float>> blankLines;
    int linesRead;
  };
  const std::vector<Case> cases = {
      {"line feeds", "1 2\n3 4\n5 6\n", 3, {}, 3},
      {"carriage returns", "1 2\r3 4\r5 6\r", 3, {}, 3},
      {"last line without an end", "1 2\n3 4\n5 6", 3, {}, 3},
      {"blank lines between and after", "1\n   \n2\n\n\n", 2, {{3, 1}, {0, 2}, {0, 2}}, 5},
      {"a line of tabs and blanks is blank", "1\n\t \n2\n", 2, {{2, 1}}, 3},
      {"line feed then carriage return is two line ends", "1\n\r2\n\r", 2, {{0, 1}, {0, 2}}, 4},
      {"Ctrl-Z ends the file", "1\n2\n\x1a" "3\n4\n", 2, {}, 2},
      {"NUL bytes are skipped: a line of them is empty", "1\n\0\0\n2\0\n"s, 2, {{0, 1}}, 3},
      {"empty file", "", 0, {}, 0},
      {"a heading line is no row", "\ngirth,height\n1 2\n3 4\n", 2, {{0, 0}}, 4},
      {"only the first line can be a heading", "1 2\ngirth,height\n", 2, {}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Counted counted = countRowsOf(c.bytes);
    EXPECT_EQ(counted.rows, c.rows);
    EXPECT_EQ(counted.blankLines, c.blankLines);
    EXPECT_EQ(counted.linesRead, c.linesRead);
    EXPECT_EQ(counted.headingLines, std::string(c.name) == "a heading line is no row" ? 1 : 0);
  }
}

TEST(CountRows, MissingFileIsFileNotFound) {
  TempDir dir;
  EXPECT_EQ(testing::fatalMessageOf([&] { CountRows((dir.path() / "missing.dat").string()); }), msg::FileNotFound);
}

}  // namespace
}  // namespace errscope
