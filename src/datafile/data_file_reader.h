#pragma once
// Sequential reading of the data file for the dialogue: open by name,
// end-of-file test, line shapes for the row count, and rows of values for the
// loads, in bounded memory whatever the length of a line or a value.  Line
// ends are a line feed, a carriage return, or a carriage return followed by a
// line feed; a Ctrl-Z (26) ends the file for all reading; NUL bytes are
// skipped wherever they stand; a UTF-8 byte-order mark at the start is
// skipped.  The values of a line are split by the rules of line_scanner.h.
// Failures are fatal errors: the file layer's messages for the file itself,
// and DataFileErrors naming the line (and the field) for its contents.
#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "datafile/line_scanner.h"

namespace errscope {

class DataFileReader {
 public:
  // Opens the file for reading (see OpenDataFile for the name rules).  A file
  // that starts with a UTF-16 byte-order mark is refused.
  explicit DataFileReader(std::string_view typedName, const ReadingRules& rules = {});
  ~DataFileReader();
  DataFileReader(const DataFileReader&) = delete;
  DataFileReader& operator=(const DataFileReader&) = delete;

  void close();

  // True when no character is left or the next one is a Ctrl-Z.
  bool atEnd();
  // The file's line (from 1) that the next character belongs to.
  std::size_t lineNumber() const { return line_; }

  // The next line, without keeping it: whether it is blank (empty, or blanks
  // and tabs only) and its length.  "Input past end of file" at the end.
  struct LineShape {
    bool blank = true;
    std::size_t length = 0;
  };
  LineShape skipLine();

  // The next line as the row count sees it: blank, the heading line (the
  // first line that is not blank, when none of its values is a number), or a
  // row.
  enum class LineKind { Blank, Heading, Row };
  struct CountedLine {
    LineKind kind = LineKind::Blank;
    std::size_t length = 0;
  };
  CountedLine countLine();

  // The values of the next row into `values`: blank lines are skipped, and so
  // is a heading line.  The row must hold exactly values.size() values, each
  // a number in the single range; otherwise the load stops with a
  // DataFileError naming the line (and the field): first a fault of the
  // line's layout, then a wrong number of values, then the first value that
  // is not a number.  Returns the row's line number.
  std::size_t readRow(std::span<float> values);

  // The source interface of the line scanner.
  int peek() {
    if (pos_ < len_ && buffer_[pos_] != 0 && buffer_[pos_] != 26) return buffer_[pos_];
    return peekSlowly();
  }
  void advance() { ++pos_; }  // only after peek() gave a character, which stands at pos_
  std::string_view run() const { return {reinterpret_cast<const char*>(buffer_) + pos_, len_ - pos_}; }
  bool runIsFinal() const { return false; }
  void skip(std::size_t n) { pos_ += n; }

 private:
  struct RowOfSingles;
  using RowScanner = LineScanner<DataFileReader, RowOfSingles>;
  template <typename Sink>
  LineScan scanLine(Sink& sink);
  const LineScan& nextRow();
  [[noreturn]] static void raiseAt(const Fault& fault, std::size_t line);

  int peekSlowly();
  bool fill();
  void skipByteOrderMark();

  ReadingRules rules_;
  int fd_ = -1;
  unsigned char buffer_[65536];
  std::size_t pos_ = 0, len_ = 0;
  bool eof_ = true;
  off_t sizeAtOpen_ = 0, bytesRead_ = 0;
  std::size_t line_ = 1;
  bool seenFirstRow_ = false;  // the heading line can only be the first line that is not blank
  // The row sink and its scanner, kept for every row.
  std::unique_ptr<RowOfSingles> row_;
  std::unique_ptr<RowScanner> rowScanner_;
};

}  // namespace errscope
