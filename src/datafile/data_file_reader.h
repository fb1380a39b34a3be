#pragma once
// Sequential reading of the data file: open by name, end-of-file test, line
// reading and value reading.  Line ends are a line feed, a carriage return, or
// a carriage return followed by a line feed; a Ctrl-Z (26) ends the file for
// all reading; NUL bytes are skipped wherever they stand.  Failures are fatal
// errors with the file layer's messages.
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace errscope {

class DataFileReader {
 public:
  DataFileReader() = default;
  // Opens the file for reading (see openDataFile for the name rules).
  explicit DataFileReader(std::string_view typedName);
  ~DataFileReader();
  DataFileReader(const DataFileReader&) = delete;
  DataFileReader& operator=(const DataFileReader&) = delete;

  void open(std::string_view typedName);
  void close();

  // True when no character is left or the next one is a Ctrl-Z.
  bool atEnd();
  // The characters up to the next line end (removed); "Input past end of file"
  // when the end has already been reached.
  std::string readLine();
  // Like readLine for the row count, without keeping the line: whether it was
  // blank (empty or blanks only) and its length.
  struct LineShape {
    bool blank = true;
    std::size_t length = 0;
  };
  LineShape skipLine();
  // The next value of the stream as a single-precision number.  Blank lines
  // met at the start of a line are skipped, as the row count skips them.
  float readValue();

 private:
  int peek();  // next byte (NULs skipped), or -1 at the end (Ctrl-Z counts as the end)
  int get();
  bool fill();
  void consumeLineEnd();

  int fd_ = -1;
  unsigned char buffer_[65536];
  std::size_t pos_ = 0, len_ = 0;
  bool eof_ = true;
  bool atLineStart_ = true;
};

}  // namespace errscope
