#pragma once
// Where the command line's reader takes its bytes from: a data file named on
// the command line, standard input (the name `-`), or either of them holding
// gzip or zstd data, told by their first bytes (the magic numbers), never by
// the name.  Every source is read once from its start and never seeked, so a
// pipe reads as a file does; a pipe that closes early is a file that ends
// there.  The dialogue keeps its own reader, which opens files by name alone
// (open_data_file.h).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace errscope {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to n bytes into `into`; 0 only at the end.  A failure of the file, and
  // compressed data that are damaged or end before their stream does, are
  // raised as DataFileErrors (or the file layer's FatalErrors).
  virtual std::size_t read(char* into, std::size_t n) = 0;
  // How far the reading has come, at one moment: the bytes of the file
  // taken and the bytes of text they gave, equal but for compressed data.
  struct Progress {
    std::uint64_t fileBytes = 0, textBytes = 0;
  };
  virtual Progress progress() const = 0;
  // The file's size when it was opened, in its own bytes; 0 when not known
  // (a pipe).
  virtual std::uint64_t size() const = 0;
  // Up to n of the bytes that follow the ones read(), `skip` bytes further
  // on, without reading them: -1 where the source cannot look ahead (a pipe,
  // compressed data).  The reader grows its buffer to a long line's end by it.
  virtual long lookAhead(std::uint64_t skip, char* into, std::size_t n) const {
    (void)skip, (void)into, (void)n;
    return -1;
  }
  // The SHA-256 of every byte of the file, in lower-case hexadecimal, when the
  // source was opened to compute it (empty otherwise): the bytes not yet read
  // are read to the file's end for it, so it is the file's own checksum
  // whatever the reading took of it.  Called once, when the reading is done.
  virtual std::string checksum() = 0;
};

// The kind of data a source's first bytes announce.
enum class Compression { None, Gzip, Zstd };
Compression CompressionOf(std::string_view firstBytes);

// The name that reads standard input.
inline constexpr std::string_view StandardInputName = "-";

// Opens `typedName` (see OpenDataFile), or standard input for `-`, and reads
// through gzip or zstd when the first bytes say so.  Compressed data, and
// standard input when it is no regular file, are read ahead on a thread of
// their own while the caller parses what it has, down to the caller's thread
// alone when no thread can start.  With `checksum`, the file's bytes are
// hashed as they are read (ByteSource::checksum).
std::unique_ptr<ByteSource> OpenInput(std::string_view typedName, bool checksum = false);

}  // namespace errscope
