// The command line's reader on every source: gzip and zstd data, told by
// their first bytes whatever the name, and standard input from a pipe, read
// as the plain file they hold, every fault at its line; compressed data cut
// short, damaged or followed by other bytes refused, naming the offset; a
// pipe that closes early read as a file that ends there.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "datafile/byte_source.h"
#include "datafile/table_reader.h"
#include "support/fatal_message.h"
#include "support/input_sources.h"
#include "support/temp_dir.h"

namespace errscope {
namespace {

using testing::TempDir;

// What a reading gives, bit for bit.
struct Reading {
  std::vector<std::string> heading;
  std::size_t fields = 0, rows = 0;
  std::vector<std::size_t> lines;
  std::string fault;
  std::vector<std::uint64_t> doubles;
  bool operator==(const Reading&) const = default;
};

Reading ReadAll(const std::string& path, unsigned threads = 3, std::size_t window = 70'000) {
  TableReader reader(path);
  Reading r;
  for (std::size_t i = 0; i < reader.heading().size(); ++i) r.heading.emplace_back(reader.heading()[i]);
  r.fields = reader.fields();
  ColumnRequest request;
  for (std::size_t field = 1; field <= std::min<std::size_t>(r.fields, 2); ++field) request.fields.push_back(field);
  request.missing = MissingValues::Skip;
  request.threads = threads;
  request.windowBytes = window;
  TableValues values = reader.read(request);
  r.rows = values.rows();
  r.fault = values.fault(Precision::Double).message();
  for (std::size_t i = 0; i < values.observations(); ++i) r.lines.push_back(values.lines().lineOf(i));
  if (r.fault.empty())
    for (const Column<double>& column : values.take<double>().values)
      for (const double v : column) r.doubles.push_back(std::bit_cast<std::uint64_t>(v));
  return r;
}

// A few MiB of rows, more than the read-ahead's chunks and the window hold,
// with a heading, line ends of every kind and missing values; `fault` adds a
// value that is not a number near the end.
std::string Rows(bool fault = false) {
  std::mt19937 random(24);
  std::string text = "standard,tested\r\n";
  const char* const endings[] = {"\n", "\r\n", "\r"};
  for (int i = 0; i < 200'000; ++i) {
    text += std::to_string(random() % 100000) + "." + std::to_string(random() % 1000) + " ";
    text += (i % 997 == 0 ? std::string("NA") : std::to_string(random() % 5000) + "e-2");
    text += endings[random() % 3];
  }
  if (fault) text += "12 3x4\n";
  return text + "1 2";
}

TEST(InputSources, CompressedDataReadAsThePlainText) {
  TempDir dir;
  for (const bool fault : {false, true}) {
    const std::string text = Rows(fault);
    const Reading plain = ReadAll(dir.write("plain.txt", text));
    ASSERT_EQ(plain.fault.empty(), !fault) << plain.fault;
    const struct Case {
      const char* name;
      std::string bytes;
    } cases[] = {
        {"gzip.gz", testing::GzipOf(text)},
        {"gzip, stored blocks.gz", testing::GzipOf(text, 0)},
        {"gzip in two members.gz", testing::GzipOf(text.substr(0, 777'777)) + testing::GzipOf(text.substr(777'777))},
        {"zstd.zst", testing::ZstdOf(text)},
        {"zstd in two frames.zst", testing::ZstdOf(text.substr(0, 1'000'001)) + testing::ZstdOf(text.substr(1'000'001))},
        {"zstd after a skippable frame.zst", testing::ZstdSkippableFrame(100) + testing::ZstdOf(text)},
        {"gzip named as plain text.csv", testing::GzipOf(text)},
        {"zstd named as gzip.gz", testing::ZstdOf(text)},
        {"plain text named as gzip.gz", text},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (fault ? ", with a fault" : ""));
      const std::string path = dir.write(c.name, c.bytes);
      EXPECT_TRUE(ReadAll(path) == plain);
      EXPECT_TRUE(ReadAll(path, 1, 0) == plain);  // one thread, the default window
      // The same bytes on standard input, from a pipe, in pieces of odd sizes.
      const testing::PipedStandardInput input(c.bytes, {1, 4093, 65536, 7});
      EXPECT_TRUE(ReadAll(std::string(StandardInputName)) == plain);
    }
  }
}

// Every cut of the compressed bytes past their magic number is refused,
// naming where the data end: a compressed file is never read shorter.
TEST(InputSources, CompressedDataCutShortAreRefusedAtEveryLength) {
  const std::string text = "a b\n1 2\n3 4\n5 6.5\n7 8\n9 10\n";
  TempDir dir;
  const std::string gzip = testing::GzipOf(text), zstd = testing::ZstdOf(text);
  const std::string skippable = testing::ZstdSkippableFrame(3);
  const struct Case {
    const char* format;
    std::string bytes;
    std::size_t whole;  // a cut there leaves whole data (a member or frame), which read as such
  } cases[] = {{"gzip", gzip, 0},
               {"gzip", gzip + gzip, gzip.size()},
               {"zstd", zstd, 0},
               {"zstd", skippable + zstd, skippable.size()}};
  for (const Case& c : cases) {
    for (std::size_t cut = 4; cut < c.bytes.size(); ++cut) {
      SCOPED_TRACE(std::string(c.format) + " cut after " + std::to_string(cut) + " of " +
                   std::to_string(c.bytes.size()) + " bytes");
      const std::string path = dir.write("cut", c.bytes.substr(0, cut));
      const std::string message = testing::fatalMessageOf([&] { ReadAll(path); });
      if (cut == c.whole)
        EXPECT_EQ(message, "");
      else
        EXPECT_EQ(message, "The data file is truncated: its " + std::string(c.format) + " data end after " +
                               std::to_string(cut) + " bytes, before their stream does");
    }
  }
}

TEST(InputSources, DamagedDataAndOtherBytesAfterThemAreRefused) {
  const std::string text = "1 2\n3 4\n5 6\n";
  const std::string gzip = testing::GzipOf(text), zstd = testing::ZstdOf(text);
  std::string badCheck = gzip;
  badCheck[badCheck.size() - 6] ^= 1;  // the CRC-32 of the trailer
  std::string badZstdCheck = zstd;
  badZstdCheck.back() ^= 1;  // the frame's checksum
  std::string badBlock = gzip;
  badBlock[10] = '\xFF';  // the first block's header: block type 3, which deflate has not
  const struct Case {
    const char* name;
    std::string bytes, message;
  } cases[] = {
      // Found once the CRC-32 is read; the zstd checksum where it begins.
      {"gzip check value", badCheck,
       "The data file's gzip data are damaged at offset " + std::to_string(gzip.size() - 4) +
           " (incorrect data check)"},
      {"gzip block type", badBlock, "The data file's gzip data are damaged at offset 11 (invalid block type)"},
      {"zstd checksum", badZstdCheck,
       "The data file's zstd data are damaged at offset " + std::to_string(zstd.size() - 4) +
           " (Restored data doesn't match checksum)"},
      {"text after gzip data", gzip + "7 8\n",
       "The data file holds other bytes after its gzip data, from offset " + std::to_string(gzip.size()) +
           ": only more gzip data may follow them"},
      {"text after zstd data", zstd + "7 8\n",
       "The data file holds other bytes after its zstd data, from offset " + std::to_string(zstd.size()) +
           ": only more zstd data may follow them"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.write("damaged", c.bytes);
    EXPECT_EQ(testing::fatalMessageOf([&] { ReadAll(path); }), c.message);
  }
}

// A pipe that closes part way, even within a line, is a file that ends
// there; an empty one is an empty file.
TEST(InputSources, PipeThatClosesEarlyIsAFileThatEndsThere) {
  const std::string text = Rows();
  TempDir dir;
  for (const std::size_t cut : {std::size_t{0}, std::size_t{17}, std::size_t{1'000'003}, text.size() / 2 + 5}) {
    SCOPED_TRACE("closed after " + std::to_string(cut) + " bytes");
    const Reading file = ReadAll(dir.write("part.txt", text.substr(0, cut)));
    const testing::PipedStandardInput input(text.substr(0, cut), {100'000, 3});
    EXPECT_TRUE(ReadAll(std::string(StandardInputName)) == file);
  }
}

TEST(InputSources, CompressionIsToldByTheFirstBytes) {
  EXPECT_EQ(CompressionOf("\x1F\x8B\x08\x00"), Compression::Gzip);
  EXPECT_EQ(CompressionOf("\x28\xB5\x2F\xFD"), Compression::Zstd);
  EXPECT_EQ(CompressionOf("\x5F\x2A\x4D\x18"), Compression::Zstd);  // a skippable frame
  EXPECT_EQ(CompressionOf("\x1F"), Compression::None);
  EXPECT_EQ(CompressionOf("\x28\xB5\x2F"), Compression::None);
  EXPECT_EQ(CompressionOf("1 2\n"), Compression::None);
}

}  // namespace
}  // namespace errscope
