#include "datafile/data_file_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/fatal_error.h"
#include "format/text_to_number.h"
#include "support/temp_dir.h"

namespace errscope {
namespace {

using testing::TempDir;
using namespace std::string_literals;

// Every row of the file as the loads read them, each of `fields` values.
std::vector<std::vector<float>> readRows(const std::string& path, std::size_t fields, std::size_t rows) {
  DataFileReader reader(path);
  std::vector<std::vector<float>> read;
  for (std::size_t r = 0; r < rows; ++r) {
    std::vector<float> row(fields);
    reader.readRow(row);
    read.push_back(row);
  }
  return read;
}

std::string fatalMessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const FatalError& e) {
    return std::string(e.message());
  }
  return "(no fatal error)";
}

TEST(RowReading, ValuesOfEachRow) {
  const struct {
    const char* name;
    std::string bytes;
    std::vector<std::vector<float>> rows;
  } cases[] = {
      {"sample rows", "     12     12.3     14.9\n     45     23.6     27.2\n", {{12, 12.3f, 14.9f}, {45, 23.6f, 27.2f}}},
      {"commas with and without blanks", "12,12.3 , 14.9\n45 ,23.6,27.2\n", {{12, 12.3f, 14.9f}, {45, 23.6f, 27.2f}}},
      {"carriage returns", "1 2 3\r4 5 6\r", {{1, 2, 3}, {4, 5, 6}}},
      {"mixed line ends", "1 2 3\n4 5 6\r\n7 8 9", {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}},
      {"blank lines skipped", "1 2 3\n\n   \n4 5 6\n\n", {{1, 2, 3}, {4, 5, 6}}},
      {"tab joins digits", "12\t14 5 6\n", {{1214, 5, 6}}},
      {"text after the number ignored", "12abc 7 8\n", {{12, 7, 8}}},
      {"exponent letters", "1.5E3 2d-4 1E\n", {{1500, 2e-4f, 1}}},
      {"NUL bytes skipped", "1\0"s "2 3 4\n", {{12, 3, 4}}},
      {"trailing blanks", "1 2 3   \n", {{1, 2, 3}}},
      {"UTF-8 byte-order mark skipped", "\xEF\xBB\xBF" "1 2 3\n", {{1, 2, 3}}},
      {"heading line skipped", "girth,height,volume\n1 2 3\n", {{1, 2, 3}}},
      {"quoted heading after blank lines", "\n\"a\" \"b (cm)\" \"c\"\n1 2 3\n", {{1, 2, 3}}},
      {"heading whose names hold digits", "x1 x2 x3\n1 2 3\n", {{1, 2, 3}}},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.write("data.dat", c.bytes);
    EXPECT_EQ(readRows(path, c.rows.front().size(), c.rows.size()), c.rows);
  }
}

// A line of the wrong length, a value without a number, a file that ends too
// soon or a value beyond the single range stop the load; the messages name
// the line (counting every line of the file) and the field.
TEST(RowReading, RowsThatCannotBeReadStopTheLoad) {
  const struct {
    std::string bytes;
    std::size_t rows;
    std::string message;
  } cases[] = {
      {"1 2 3\n", 2, std::string(msg::InputPastEnd)},
      {"1 2 3\n\n\n", 2, std::string(msg::InputPastEnd)},
      {"1 2 \x1a 3\n", 1, "Data file line 1 holds 2 values, not 3"},
      {"1 2 3\n4 5 6 7\n", 2, "Data file line 2 holds 4 values, not 3"},
      {"1 2 3\n\n4 5\n", 2, "Data file line 3 holds 2 values, not 3"},
      {"1,2,3,\n", 1, "Data file line 1 holds 4 values, not 3"},
      {"1 2 3\n\t\n", 2, "Data file line 2 holds 1 value, not 3"},
      {"1,,3\n", 1, "Missing value in data file line 1, field 2"},
      {"1 NA 3\n", 1, "Missing value \"NA\" in data file line 1, field 2"},
      {"a b c\n1 - 3\n", 2, "Missing value \"-\" in data file line 2, field 2"},
      {"1 2 3\n4 5 nan\n", 2, "Missing value \"nan\" in data file line 2, field 3"},
      {"1 2 3\nx y z\n", 2, "Missing value \"x\" in data file line 2, field 1"},
      {"1E39 2 3\n", 1, std::string(msg::Overflow)},
      {"1 -1E39 3\n", 1, std::string(msg::Overflow)},
      {"\xFF\xFE" "1\0 \0" "2\0\n", 1, std::string(msg::Utf16File)},
      {"\xFE\xFF" "\0" "1\0 \0" "2\n", 1, std::string(msg::Utf16File)},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    const std::string path = dir.write("data.dat", c.bytes);
    EXPECT_EQ(fatalMessageOf([&] { readRows(path, 3, c.rows); }), c.message);
  }
}

// Plain decimals are read by a shorter path than other values; each must
// come out with the bits of the full conversion (correctly rounded, "-0" as
// +0), in single and in double precision, ties between floats included.
TEST(RowReading, PlainDecimalsGiveTheFullConversionsBits) {
  std::vector<std::string> texts = {"0",   "-0",   "-0.000", "00.000", "1.",  ".5",  "-.5", "007",
                                    "1.000000059604644775390625",  // the midpoint between 1 and the next float
                                    "1.0000000596046447753906251", "1.0000000596046447753906249",
                                    "16777217",  // a tie between the floats 16777216 and 16777218
                                    "340282356779733661637539395458142568447",  // just below the midpoint to 2^128
                                    "0.0000000000000000000000000000000000000000000014",  // a subnormal float
                                    "0.000123456789012345678901234567890123456789012345"};  // longer than the short path
  std::mt19937 random(7);
  for (int i = 0; i < 2000; ++i) {
    std::string text = i % 3 == 0 ? "-" : "";
    const int digits = std::uniform_int_distribution<int>(1, 30)(random);
    const int point = std::uniform_int_distribution<int>(0, digits)(random);
    for (int d = 0; d < digits; ++d) {
      if (d == point) text += '.';
      text += static_cast<char>('0' + std::uniform_int_distribution<int>(0, 9)(random));
    }
    texts.push_back(text);
  }
  std::string file;
  for (const std::string& text : texts) file += text + " " + text + "\n";
  TempDir dir;
  const std::string path = dir.write("plain.dat", file);
  DataFileReader singles(path), doubles(path);
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    std::vector<float> single(2);
    std::vector<double> precise(2);
    singles.readRow(single);
    doubles.readRow(precise);
    const auto expectedSingle = static_cast<float>(ConvertNumber(text, Precision::Single).value);
    const double expectedDouble = ConvertNumber(text, Precision::Double).value;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(single[0]), std::bit_cast<std::uint32_t>(expectedSingle));
    EXPECT_EQ(std::bit_cast<std::uint64_t>(precise[0]), std::bit_cast<std::uint64_t>(expectedDouble));
  }
}

// A value of any length is read in bounded memory; only its first digits
// and the magnitude of the rest are kept.
TEST(RowReading, HugeValueTextIsReadWithBoundedMemory) {
  TempDir dir;
  const std::string path = dir.write("huge.dat", "1" + std::string(10'000'000, '0') + "e-10000000 2\n");
  std::vector<float> row(2);
  DataFileReader reader(path);
  EXPECT_EQ(reader.readRow(row), 1u);
  EXPECT_EQ(row, (std::vector<float>{1, 2}));
}

TEST(LineCounting, BlankHeadingAndRowLines) {
  TempDir dir;
  DataFileReader reader(dir.write("lines.txt", "\n   \nvolume,height\n\t\n12\nabc\n"));
  using Kind = DataFileReader::LineKind;
  const std::vector<std::pair<Kind, std::size_t>> expected{{Kind::Blank, 0}, {Kind::Blank, 3}, {Kind::Heading, 13},
                                                           {Kind::Row, 1},   {Kind::Row, 2},   {Kind::Row, 3}};
  for (const auto& [kind, length] : expected) {
    const DataFileReader::CountedLine line = reader.countLine();
    EXPECT_EQ(line.kind, kind) << "line " << reader.lineNumber() - 1;
    EXPECT_EQ(line.length, length) << "line " << reader.lineNumber() - 1;
  }
  EXPECT_TRUE(reader.atEnd());
  EXPECT_EQ(fatalMessageOf([&] { reader.countLine(); }), msg::InputPastEnd);
}

TEST(LineCounting, FirstRowWithANumberIsNoHeading) {
  TempDir dir;
  DataFileReader reader(dir.write("lines.txt", "12 NA 14\ngirth height\n"));
  EXPECT_EQ(reader.countLine().kind, DataFileReader::LineKind::Row);
  EXPECT_EQ(reader.countLine().kind, DataFileReader::LineKind::Row);  // only the first line can be a heading
}

TEST(LineCounting, LineEndsAndCtrlZ) {
  TempDir dir;
  DataFileReader reader(dir.write("lines.txt", " a \r\nb\rc\nlast\x1amore\n"));
  for (const std::size_t length : {3u, 1u, 1u, 4u}) EXPECT_EQ(reader.skipLine().length, length);
  EXPECT_TRUE(reader.atEnd());
  EXPECT_EQ(reader.lineNumber(), 4u);
}

TEST(OpeningFailures, MessagesOfTheFileLayer) {
  TempDir dir;
  dir.write("plain.dat", "1\n");
  const std::string base = dir.path().string();
  struct Case {
    std::string name;
    std::string_view message;
  } cases[] = {
      {"", msg::BadFileNameOrNumber},
      {std::string(5000, 'x'), msg::BadFileName},
      {base + "/missing.dat", msg::FileNotFound},
      {base + "/nodir/plain.dat", msg::PathNotFound},
      {base + "/plain.dat/inner", msg::PathNotFound},
      {base, msg::PathFileAccess},
  };
  for (const Case& c : cases) {
    try {
      DataFileReader reader(c.name);
      ADD_FAILURE() << "opened " << c.name;
    } catch (const FatalError& e) {
      EXPECT_EQ(e.message(), c.message) << c.name.substr(0, 80);
    }
  }
}

TEST(OpeningFailures, UnreadableFileIsAnAccessError) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  TempDir dir;
  const std::string path = dir.write("secret.dat", "1\n");
  ::chmod(path.c_str(), 0);
  try {
    DataFileReader reader(path);
    ADD_FAILURE();
  } catch (const FatalError& e) {
    EXPECT_EQ(e.message(), msg::PathFileAccess);
  }
}

TEST(Opening, NameMatchingOnlyIgnoringCase) {
  TempDir dir;
  dir.write("Trees.Dat", "7\n");
  EXPECT_EQ(readRows((dir.path() / "TREES.DAT").string(), 1, 1), (std::vector<std::vector<float>>{{7}}));

  dir.write("trees.dat", "8\n");  // now two entries match ignoring case
  EXPECT_EQ(readRows((dir.path() / "trees.dat").string(), 1, 1), (std::vector<std::vector<float>>{{8}}));
  EXPECT_THROW(DataFileReader((dir.path() / "TREES.DAT").string()), FatalError);
}

}  // namespace
}  // namespace errscope
