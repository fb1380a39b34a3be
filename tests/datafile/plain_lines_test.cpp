// The reader's fast path: which lines it takes (the common forms of numeric
// files) and which it leaves to the slow path, and, for files of every kind of
// line, the same reading bit for bit as the slow path alone.
#include "datafile/plain_lines.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "datafile/table_reader.h"
#include "support/temp_dir.h"

namespace errscope {
namespace {

using testing::TempDir;

TEST(PlainLines, TakesPlainNumericLinesAndLeavesTheRest) {
  const ReadingRules points, commas{true}, comments{false, true, true, '-'};
  const struct Case {
    const char* line;
    const ReadingRules& rules;
    bool plain;
    std::vector<double> kept;  // fields 1 and 3 of 3
  } cases[] = {
      {"1 2 3\n", points, true, {1, 3}},
      {"  -12.5\t7 .25  \n", points, true, {-12.5, .25}},
      {"1.5e3,x,-2E-2\r\n", points, true, {1500, -0.02}},
      {"1 , S01 ,3.\r", points, true, {1, 3}},
      {"-0 1 0.000\n", points, true, {0, 0}},  // zeros read as +0
      {"9007199254740993 1 1e23\n", points, true, {9007199254740992, 1e23}},  // from_chars beyond the fast sums
      {"12345678901234567890123 1 4.9e-324\n", points, true, {1.2345678901234568e22, 4.9e-324}},
      {"8,3;70;-10,25\n", commas, true, {8.3, -10.25}},
      {"\n", points, true, {}},
      {" \t \n", points, true, {}},
      {"1 2 3", points, true, {1, 3}},  // the file's last line
      {"1 2\n", points, false, {}},        // another count of values
      {"1 2 3 4\n", points, false, {}},
      {"1 2,3\n", points, false, {}},      // split at blanks and at a separator
      {"1,,3\n", points, false, {}},       // an empty value
      {",1,3\n", points, false, {}},
      {"1,2,3,\n", points, false, {}},
      {"\"1\" 2 3\n", points, false, {}},  // quotes
      {"1 \"2\" 3\n", points, false, {}},
      {"1 2 3;\n", points, false, {}},     // a semicolon
      {"1 NA 3\n", points, true, {1, 3}},  // text in a field not kept
      {"NA 2 3\n", points, false, {}},     // a missing value kept
      {"1 2 3x\n", points, false, {}},
      {"+1 2 3\n", points, false, {}},     // a plus sign, D exponents, a bare exponent: the slow path's rules
      {"1D3 2 3\n", points, false, {}},
      {"2E 2 3\n", points, false, {}},
      {"1.2.3 2 3\n", points, false, {}},
      {"1 2 1.5\n", commas, false, {}},    // a decimal point with decimal commas
      {"16777217 2 3\n", points, false, {}},  // halfway between two floats
      {"4E38 2 3\n", points, false, {}},      // beyond the single range
      {"1e400 2 3\n", points, false, {}},
      {"1e-400 2 3\n", points, false, {}},
      {"1.00000000000000000000000000000000000000000 2 3\n", points, false, {}},  // beyond 40 characters
      {"-1 2 3\n", comments, false, {}},  // a comment line
      {"1 2 3\n", comments, true, {1, 3}},
  };
  const std::vector<int> slotOf = {0, -1, 1};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const std::string line = c.line;
    std::vector<double> kept(2, -1);
    double* const out[] = {&kept[0], &kept[1]};
    const PlainLines fast(c.rules, slotOf, 3);
    const PlainLines::Line read = fast.read(line.data(), line.data() + line.size(), out, 0);
    EXPECT_EQ(read.next != nullptr, c.plain);
    if (!c.plain) continue;
    EXPECT_EQ(read.next, line.data() + line.size());
    EXPECT_EQ(read.blank, c.kept.empty());
    if (c.kept.empty()) continue;
    for (std::size_t k = 0; k < 2; ++k)
      EXPECT_EQ(std::bit_cast<std::uint64_t>(kept[k]), std::bit_cast<std::uint64_t>(c.kept[k])) << kept[k];
  }
}

// Every kind of line above, many times over and mixed, read with and without
// the fast path: the same rows, lines, faults and bits.
TEST(PlainLines, ReadingIsTheSlowPathsBitForBit) {
  const std::vector<std::string> lines = {
      "1 2 3\n",        "  -12.5\t7 .25  \n",  "1.5e3,x,-2E-2\r\n", "1 , S01 ,3.\r",   "-0 1 0.000\n",
      "9007199254740993 1 1e23\n", "12345678901234567890123 1 4.9e-324\n", "\n", " \t \n",
      "1 NA 3\n",       "16777217 2 3\n",    "0.1 0.2 0.30000000000000004\n", "# note\n", "1.25E-310 2 -7e-5\n",
      "3.4028235e38 1 -3.4028234e38\n", "123456.7890123 1 987654321e-20\n"};
  const std::vector<std::string> faults = {"1 2,3\n", "1 2\n", "NA 2 3\n", "4E38 2 3\n", "1 2 3x\n", "1 \"2 3\n"};
  std::string clean = "a b c\n";
  for (int round = 0; round < 400; ++round)
    for (std::size_t k = 0; k < lines.size(); ++k) clean += lines[(k * 7 + static_cast<std::size_t>(round)) % lines.size()];
  TempDir dir;
  for (std::size_t f = 0; f <= faults.size(); ++f) {
    std::string text = clean;
    if (f < faults.size()) text.insert(text.size() / 2, faults[f]);
    const std::string path = dir.write("mixed.txt", text);
    for (const bool decimalComma : {false, true}) {
      for (const MissingValues missing : {MissingValues::Stop, MissingValues::Skip}) {
        SCOPED_TRACE((f < faults.size() ? faults[f] : "no fault") + (decimalComma ? ", decimal commas" : "") +
                     (missing == MissingValues::Skip ? ", skip" : ""));
        struct Reading {
          std::size_t rows = 0;
          std::vector<std::size_t> lines;
          std::string single, precise;
          std::vector<std::uint64_t> doubles;
          std::vector<std::uint32_t> floats;
          bool operator==(const Reading&) const = default;
        };
        const auto read = [&](bool plainLines) {
          ReadingRules rules;
          rules.decimalComma = decimalComma;
          rules.comment = '#';
          ColumnRequest request;
          request.fields = {3, 1};
          request.missing = missing;
          request.threads = 3;
          request.windowBytes = 9000;
          request.plainLines = plainLines;
          Reading r;
          TableValues values = TableReader(path, rules).read(request);
          r.rows = values.rows();
          for (std::size_t i = 0; i < values.observations(); ++i) r.lines.push_back(values.lines().lineOf(i));
          r.single = values.fault(Precision::Single).message();
          r.precise = values.fault(Precision::Double).message();
          TableValues copy = values;
          if (r.precise.empty())
            for (const Column<double>& column : values.take<double>().values)
              for (const double v : column) r.doubles.push_back(std::bit_cast<std::uint64_t>(v));
          if (r.single.empty())
            for (const Column<float>& column : copy.take<float>().values)
              for (const float v : column) r.floats.push_back(std::bit_cast<std::uint32_t>(v));
          return r;
        };
        const Reading slow = read(false);
        EXPECT_TRUE(read(true) == slow);
        if (f < faults.size()) {
          EXPECT_NE(slow.precise + slow.single, "");
        }
        if (f == faults.size() && !decimalComma) {
          EXPECT_GT(slow.doubles.size(), 10'000u) << slow.precise;
        }
      }
    }
  }
}

}  // namespace
}  // namespace errscope
