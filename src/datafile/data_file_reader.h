#pragma once
// Sequential reading of the data file: open by name, end-of-file test, line
// shapes for the row count, and rows of values for the loads.  Line ends are
// a line feed, a carriage return, or a carriage return followed by a line
// feed; a Ctrl-Z (26) ends the file for all reading; NUL bytes are skipped
// wherever they stand; a UTF-8 byte-order mark at the start is skipped.
// Failures are fatal errors with the file layer's messages.
//
// Values are separated by blanks, by one comma with blanks around it or not,
// or by a line end; two commas in a row, or a comma at the end of a line,
// stand for an empty value.  A value is read with bounded memory whatever its
// length.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "format/text_to_number.h"

namespace errscope {

class DataFileReader {
 public:
  // Opens the file for reading (see OpenDataFile for the name rules).  A file
  // that starts with a UTF-16 byte-order mark is refused.
  explicit DataFileReader(std::string_view typedName);
  ~DataFileReader();
  DataFileReader(const DataFileReader&) = delete;
  DataFileReader& operator=(const DataFileReader&) = delete;

  void close();

  // True when no character is left or the next one is a Ctrl-Z.
  bool atEnd();
  // The file's line (from 1) that the next character belongs to.
  std::size_t lineNumber() const { return line_; }

  // The next line, without keeping it: whether it is blank (empty or blanks
  // only) and its length.  "Input past end of file" at the end.
  struct LineShape {
    bool blank = true;
    std::size_t length = 0;
  };
  LineShape skipLine();

  // The next line as the row count sees it: blank, the heading line (the
  // first line that is not blank, when none of its values begins with a
  // number), or a row.
  enum class LineKind { Blank, Heading, Row };
  struct CountedLine {
    LineKind kind = LineKind::Blank;
    std::size_t length = 0;
  };
  CountedLine countLine();

  // The values of the next row into `values`: blank lines are skipped, and so
  // is a heading line.  The row must hold exactly values.size() values, each
  // beginning with a number; otherwise the load stops with a fatal error that
  // names the line (and the field).  Returns the row's line number.
  std::size_t readRow(std::span<float> values);
  // The same with each value correctly rounded to double (the command line's
  // double precision).
  std::size_t readRow(std::span<double> values);
  // The same for a row of any length: `values` takes as many as it holds.
  std::size_t readRowOfAnyLength(std::vector<float>& values);
  // On a reader that has read no row yet: the values of the heading line as
  // texts (each its first 64 characters), or none when the first line that is
  // not blank is a row (which is then consumed).
  std::vector<std::string> readHeading();

 private:
  struct LineScan;
  class Value;
  template <typename Sink>
  LineScan scanLine(Sink&& sink);
  template <typename Sink>
  LineScan nextRow(Sink&& sink);
  template <typename T>
  std::size_t readRowOf(std::span<T> values);

  // The next byte (NULs skipped), or -1 at the end (a Ctrl-Z counts as the
  // end).  The common case, a byte in the buffer, is decided here.
  int peek() {
    if (pos_ < len_ && buffer_[pos_] != 0 && buffer_[pos_] != 26) return buffer_[pos_];
    return peekSlowly();
  }
  int get() {
    const int c = peek();
    if (c != -1) ++pos_;
    return c;
  }
  int peekSlowly();
  bool fill();
  void consumeLineEnd();
  void skipByteOrderMark();

  int fd_ = -1;
  unsigned char buffer_[65536];
  std::size_t pos_ = 0, len_ = 0;
  bool eof_ = true;
  std::size_t line_ = 1;
  bool seenFirstRow_ = false;  // the heading line can only be the first line that is not blank
};

}  // namespace errscope
