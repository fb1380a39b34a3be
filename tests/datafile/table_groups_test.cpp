// The reader's group field: each observation's group numbered in the order
// first seen, the same for every number of threads and pieces; the texts
// kept whole as written (beyond the 64 characters of a name, through the
// character-by-character path too); missing groups and missing values as
// each rule has them; and the file's SHA-256.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "datafile/table_reader.h"
#include "support/temp_dir.h"

namespace errscope {
namespace {

using testing::TempDir;

struct Grouped {
  std::vector<std::uint32_t> groups;
  std::vector<std::string> names;
  std::vector<double> values;  // field 2
  std::string fault;
  std::size_t leftOut = 0;
};

Grouped ReadGroups(const std::string& path, MissingValues missing, unsigned threads = 1, std::size_t window = 0) {
  TableReader reader(path);
  ColumnRequest request;
  request.fields = {2};
  request.groupField = 1;
  request.missing = missing;
  request.threads = threads;
  request.windowBytes = window;
  TableValues values = reader.read(request);
  Grouped g;
  g.fault = values.fault(Precision::Double).message();
  g.leftOut = values.leftOut().count;
  g.groups = values.takeGroups();
  g.names = values.takeGroupNames();
  if (g.fault.empty()) {
    const TableColumns<double> columns = values.take<double>();
    g.values.assign(columns.values.front().begin(), columns.values.front().end());
  }
  return g;
}

constexpr std::uint32_t None = FirstSeenNames::None;

TEST(TableGroups, GroupsAreNumberedInTheOrderFirstSeenAndKeptWhole) {
  const std::string longName(70, 'x');
  TempDir dir;
  const std::string path = dir.write(
      "g.csv", "site,value\nB,1\nA,2\nB,3\n7,4\n7.0,5\n\"a \"\"q\"\" b\",6\n" + longName + "a,7\n" + longName +
                   "b,8\n\"" + longName + "\"\"c\",9\nA,10\n");
  const Grouped g = ReadGroups(path, MissingValues::Stop);
  ASSERT_EQ(g.fault, "");
  // Numbers are texts as written (7 and 7.0 two groups); names longer than
  // a heading's 64 characters stay apart, a quoted one with doubled quotes too.
  EXPECT_EQ(g.names, (std::vector<std::string>{"B", "A", "7", "7.0", "a \"q\" b", longName + "a", longName + "b",
                                               longName + "\"c"}));
  EXPECT_EQ(g.groups, (std::vector<std::uint32_t>{0, 1, 0, 2, 3, 4, 5, 6, 7, 1}));
  EXPECT_EQ(g.values, (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

TEST(TableGroups, MissingGroupsAndValuesFollowTheRule) {
  TempDir dir;
  const std::string path = dir.write("g.csv", "site,value\nA,1\n,2\nNA,3\nB,NA\nn/a,5\nA,6\n");
  // Stop: the first missing value, the group's included, stops the reading.
  EXPECT_EQ(ReadGroups(path, MissingValues::Stop).fault.find("Missing value"), 0u);
  // Skip: rows without a group or a value are left out.
  const Grouped skipped = ReadGroups(path, MissingValues::Skip);
  EXPECT_EQ(skipped.fault, "");
  EXPECT_EQ(skipped.leftOut, 4u);
  EXPECT_EQ(skipped.groups, (std::vector<std::uint32_t>{0, 0}));
  // Keep: every row stays, a missing value a NaN and a missing group none.
  const Grouped kept = ReadGroups(path, MissingValues::Keep);
  EXPECT_EQ(kept.fault, "");
  EXPECT_EQ(kept.leftOut, 0u);
  EXPECT_EQ(kept.names, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(kept.groups, (std::vector<std::uint32_t>{0, None, None, 1, None, 0}));
  ASSERT_EQ(kept.values.size(), 6u);
  EXPECT_TRUE(std::isnan(kept.values[3]));
  EXPECT_EQ(kept.values[5], 6);
}

// Groups first seen in later pieces keep the file's order, whatever the
// pieces and threads.
TEST(TableGroups, TheSameGroupsForEveryNumberOfThreads) {
  std::mt19937 random(11);
  std::ostringstream text;
  for (int i = 0; i < 40'000; ++i) text << "g" << random() % (1 + i / 50) << ',' << i << '\n';
  TempDir dir;
  const std::string path = dir.write("g.csv", text.str());
  const Grouped one = ReadGroups(path, MissingValues::Stop, 1);
  ASSERT_GT(one.names.size(), 500u);
  for (const unsigned threads : {2u, 3u, 7u}) {
    const Grouped many = ReadGroups(path, MissingValues::Stop, threads, 20'000);
    EXPECT_EQ(many.names, one.names) << threads;
    EXPECT_EQ(many.groups, one.groups) << threads;
    EXPECT_EQ(many.values, one.values) << threads;
  }
}

// The SHA-256 of every byte, those after a Ctrl-Z included.  Reference
// digests: sha256sum (GNU coreutils) of the same bytes.
TEST(TableGroups, TheChecksumIsTheSha256OfTheWholeFile) {
  TempDir dir;
  const struct Case {
    std::string bytes, digest;
  } cases[] = {
      {"1 2\n3 4\n5 6\n", "f838ae1a677b59de0548b9893b006c61bc3a1fab69b0e143322a3000444f98ad"},
      {"1 2\n3 4\n5 6\n\x1a" "after\n", "86fe8b8f9a0cec708ddcf03855eed871ffa98a42a739569f9378f2ecbc26e512"},
  };
  for (const Case& c : cases) {
    const std::string path = dir.write("c.dat", c.bytes);
    TableReader reader(path, {}, {}, HeadingRule::Judged, true);
    ColumnRequest request;
    request.fields = {1};
    reader.read(request);
    EXPECT_EQ(reader.checksum(), c.digest) << c.bytes;
  }
}

}  // namespace
}  // namespace errscope
