#include "datafile/data_file_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <vector>

#include "core/fatal_error.h"
#include "support/temp_dir.h"

namespace errscope {
namespace {

using testing::TempDir;
using namespace std::string_literals;

std::vector<float> readValues(const std::string& path, int count) {
  DataFileReader reader(path);
  std::vector<float> values;
  for (int i = 0; i < count; ++i) values.push_back(reader.readValue());
  return values;
}

struct ValueCase {
  const char* name;
  std::string bytes;
  std::vector<float> expected;
};

class ValueReading : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ValueReading, ReadsTheStream) {
  TempDir dir;
  const ValueCase& c = GetParam();
  const std::string path = dir.write("data.dat", c.bytes);
  EXPECT_EQ(readValues(path, static_cast<int>(c.expected.size())), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ValueReading,
    ::testing::Values(
        ValueCase{"SampleRows", "     12     12.3     14.9\n     45     23.6     27.2\n     32     35.1     37.3\n",
                  {12, 12.3f, 14.9f, 45, 23.6f, 27.2f, 32, 35.1f, 37.3f}},
        ValueCase{"Commas", "12,12.3 , 14.9\n45 ,23.6,27.2\n", {12, 12.3f, 14.9f, 45, 23.6f, 27.2f}},
        ValueCase{"EmptyValueBetweenCommas", "12,,13\n", {12, 0, 13}},
        ValueCase{"CommaAtLineEndGivesZero", "12,\n13\n", {12, 0, 13}},
        ValueCase{"CarriageReturnLineEnds", "1 2\r3 4\r", {1, 2, 3, 4}},
        ValueCase{"CrLfLineEnds", "1 2\r\n3 4\r\n", {1, 2, 3, 4}},
        ValueCase{"MixedLineEnds", "1\n2\r3\r\n4", {1, 2, 3, 4}},
        ValueCase{"BlankLinesBetweenRowsAreSkipped", "1 2\n\n   \n3 4\n", {1, 2, 3, 4}},
        ValueCase{"TabJoinsDigits", "12\t14 5\n", {1214, 5}},
        ValueCase{"TextAfterNumberIgnored", "12abc 7\n", {12, 7}},
        ValueCase{"TextWithoutDigitsIsZero", "abc 7\n", {0, 7}},
        ValueCase{"ExponentLetters", "1.5E3 2d-4 1E\n", {1500, 2e-4f, 1}},
        ValueCase{"NulBytesSkipped", "1\0"s "2 3\n", {12, 3}},
        ValueCase{"TabOnlyLineIsOneZero", "1\n\t\n2\n", {1, 0, 2}}),
    [](const ::testing::TestParamInfo<ValueCase>& tc) { return std::string(tc.param.name); });

TEST(ValueReadingFailures, EndOfFileAndOverflow) {
  TempDir dir;
  struct Case {
    std::string bytes;
    int reads;
    std::string_view message;
  } cases[] = {
      {"1 2\n", 3, msg::InputPastEnd},
      {"1 2\n\n\n", 3, msg::InputPastEnd},
      {"1 \x1a 2\n", 2, msg::InputPastEnd},
      {"1E39\n", 1, msg::Overflow},
      {"-1E39\n", 1, msg::Overflow},
  };
  for (const Case& c : cases) {
    const std::string path = dir.write("data.dat", c.bytes);
    try {
      readValues(path, c.reads);
      ADD_FAILURE() << "no failure for " << c.bytes;
    } catch (const FatalError& e) {
      EXPECT_EQ(e.message(), c.message) << c.bytes;
    }
  }
}

TEST(LineReading, LineEndsCtrlZAndLastLineWithoutEnd) {
  TempDir dir;
  DataFileReader reader(dir.write("lines.txt", " a \r\nb\rc\nlast"));
  EXPECT_EQ(reader.readLine(), " a ");
  EXPECT_EQ(reader.readLine(), "b");
  EXPECT_EQ(reader.readLine(), "c");
  EXPECT_FALSE(reader.atEnd());
  EXPECT_EQ(reader.readLine(), "last");
  EXPECT_TRUE(reader.atEnd());
  EXPECT_THROW(reader.readLine(), FatalError);

  reader.open(dir.write("ctrlz.txt", "one\n\x1atwo\n"));
  EXPECT_EQ(reader.readLine(), "one");
  EXPECT_TRUE(reader.atEnd());
}

TEST(LineReading, ShapeOfLines) {
  TempDir dir;
  DataFileReader reader(dir.write("shapes.txt", "\n   \n\t\n12\n"));
  const auto empty = reader.skipLine();
  const auto spaces = reader.skipLine();
  const auto tab = reader.skipLine();
  const auto row = reader.skipLine();
  EXPECT_TRUE(empty.blank);
  EXPECT_EQ(empty.length, 0u);
  EXPECT_TRUE(spaces.blank);
  EXPECT_EQ(spaces.length, 3u);
  EXPECT_FALSE(tab.blank);
  EXPECT_FALSE(row.blank);
  EXPECT_TRUE(reader.atEnd());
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
  DataFileReader reader((dir.path() / "TREES.DAT").string());
  EXPECT_EQ(reader.readValue(), 7);

  dir.write("trees.dat", "8\n");  // now two entries match ignoring case
  DataFileReader exact((dir.path() / "trees.dat").string());
  EXPECT_EQ(exact.readValue(), 8);
  EXPECT_THROW(DataFileReader((dir.path() / "TREES.DAT").string()), FatalError);
}

}  // namespace
}  // namespace errscope
