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
  request.textFields = {1};
  request.missing = missing;
  request.threads = threads;
  request.windowBytes = window;
  TableValues values = reader.read(request);
  Grouped g;
  g.fault = values.fault(Precision::Double).message();
  g.leftOut = values.leftOut().count;
  g.groups = values.takeTextNumbers(0);
  g.names = values.takeTexts(0);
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

// Two text fields (a group and a subject) numbered each on its own, over
// pieces and threads, a missing text in either the row's missing value; a
// field asked for twice gives the same numbers twice.
TEST(TableGroups, SeveralTextFieldsAreNumberedEachOnItsOwn) {
  std::ostringstream text;
  text << "site,patient,value\n";
  for (int i = 0; i < 30'000; ++i)
    text << (i % 3 == 0 ? "North" : "South") << ",p" << (i * 7919) % 997 << ',' << i << '\n';
  text << "North,NA,1\n";
  TempDir dir;
  const std::string path = dir.write("t.csv", text.str());
  const auto read = [&](std::vector<std::size_t> fields, MissingValues missing, unsigned threads) {
    TableReader reader(path);
    ColumnRequest request;
    request.fields = {3};
    request.textFields = std::move(fields);
    request.missing = missing;
    request.threads = threads;
    request.windowBytes = 20'000;
    return reader.read(request);
  };
  TableValues one = read({1, 2}, MissingValues::Skip, 1);
  EXPECT_EQ(one.leftOut().firstLines, (std::vector<std::size_t>{30'002}));
  const std::vector<std::uint32_t> sites = one.takeTextNumbers(0), patients = one.takeTextNumbers(1);
  ASSERT_EQ(patients.size(), 30'000u);
  EXPECT_EQ(one.takeTexts(0), (std::vector<std::string>{"North", "South"}));
  const std::vector<std::string> names = one.takeTexts(1);
  ASSERT_EQ(names.size(), 997u);
  for (std::size_t i = 0; i < patients.size(); ++i) {
    ASSERT_EQ(sites[i], i % 3 == 0 ? 0u : 1u) << i;
    ASSERT_EQ(names[patients[i]], "p" + std::to_string(i * 7919 % 997)) << i;
  }
  for (const unsigned threads : {2u, 7u}) {
    TableValues many = read({2, 1, 2}, MissingValues::Keep, threads);
    std::vector<std::uint32_t> keptPatients = patients, keptSites = sites;
    keptPatients.push_back(None);
    keptSites.push_back(0);
    EXPECT_EQ(many.takeTextNumbers(0), keptPatients) << threads;
    EXPECT_EQ(many.takeTextNumbers(2), keptPatients) << threads;
    EXPECT_EQ(many.takeTextNumbers(1), keptSites) << threads;
  }
  EXPECT_EQ(read({2}, MissingValues::Stop, 3).fault(Precision::Double).message(),
            "Missing value \"NA\" in data file line 30002, field 2");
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
