// The reader's decimals written: each kept field's most places after the
// decimal mark (the digits after it less the exponent, 0 for whole numbers)
// over the observations kept, by the fast path of plain lines and the slow
// path alike, on any number of threads; a line left out counts no places,
// also when the fast path read some of its values before giving it up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datafile/table_reader.h"
#include "support/temp_dir.h"

namespace errscope {
namespace {

using testing::TempDir;

std::vector<int> Decimals(const std::string& path, MissingValues missing, bool plainLines, unsigned threads,
                          std::vector<std::size_t> fields = {1, 2}) {
  TableReader reader(path);
  ColumnRequest request;
  request.fields = std::move(fields);
  request.missing = missing;
  request.decimals = true;
  request.plainLines = plainLines;
  request.threads = threads;
  request.windowBytes = threads > 1 ? 64 : 0;
  TableValues values = reader.read(request);
  EXPECT_EQ(values.fault(Precision::Double).message(), "");
  return values.take<double>().decimals;
}

TEST(TableDecimals, MostPlacesOfTheKeptObservations) {
  TempDir dir;
  struct Case {
    const char* name;
    std::string text;
    MissingValues missing;
    std::vector<int> expected;
  };
  const Case cases[] = {
      {"places, trailing zeros and exponents", "1.5 2\n2.250 3e-2\n-0.5E1 7\n12 1.5e+1\n", MissingValues::Stop, {3, 2}},
      {"whole numbers", "1 2\n30 400\n5e3 6E+2\n", MissingValues::Stop, {0, 0}},
      // The second and third lines are left out: their 3 and 4 places do not count.
      {"lines left out", "1.5 2\n2.125 NA\n3.1234 -\n4.25 5.5\n", MissingValues::Skip, {2, 1}},
      {"a value in quotes", "\"1.125\",2\n3,4.5\n", MissingValues::Stop, {3, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.write("d.dat", c.text);
    for (const bool plain : {true, false})
      for (const unsigned threads : {1u, 3u}) EXPECT_EQ(Decimals(path, c.missing, plain, threads), c.expected);
  }
}

// Only the fields kept, in their order.
TEST(TableDecimals, OnlyTheFieldsKept) {
  TempDir dir;
  const std::string path = dir.write("d.dat", "1.5 2.25 3.125\n4 5 6\n");
  EXPECT_EQ(Decimals(path, MissingValues::Stop, true, 1, {1, 3}), (std::vector<int>{1, 3}));
}

}  // namespace
}  // namespace errscope
