#include "datafile/data_file_reader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/fatal_error.h"
#include "datafile/open_data_file.h"

namespace errscope {

namespace {

constexpr int CtrlZ = 26;

// Counts the values of a line that are numbers (the heading test).
struct NumberCount {
  std::size_t numbers = 0;
  bool wants(std::size_t) const { return true; }
  void take(std::size_t, const Value& value) { numbers += value.kind() == ValueKind::Number; }
};

}  // namespace

// The values of a row into a span of floats, with the first value, in field
// order, that is not a number in the single range.
// The values of a row into a span of floats, with the first value, in field
// order, that is not a number in the single range.
struct DataFileReader::RowOfSingles {
  std::span<float> values;
  std::size_t numbers = 0;
  std::size_t line = 0;
  Fault fault;

  void reset() {
    numbers = 0;
    fault.kind = Fault::Kind::None;
  }

  bool wants(std::size_t) const { return true; }
  void take(std::size_t index, const Value& value) {
    if (value.kind() == ValueKind::Number) ++numbers;
    if (index >= values.size() || fault) return;
    if (value.kind() == ValueKind::Number) {
      const Converted<float> number = value.as<float>();
      if (!number.overflow) {
        values[index] = number.value;
        return;
      }
    }
    fault.kind = value.kind() == ValueKind::Missing      ? Fault::Kind::Missing
                 : value.kind() == ValueKind::NotANumber ? Fault::Kind::NotANumber
                                                         : Fault::Kind::BeyondRange;
    fault.field = index + 1;
    fault.precision = Precision::Single;
    fault.text = std::string(value.text());
  }
};

DataFileReader::DataFileReader(std::string_view typedName, const ReadingRules& rules)
    : rules_(rules),
      row_(std::make_unique<RowOfSingles>()),
      rowScanner_(std::make_unique<RowScanner>(*this, rules_, *row_)) {
  fd_ = OpenDataFile(typedName);
  struct stat info {};
  if (::fstat(fd_, &info) == 0) sizeAtOpen_ = info.st_size;
  eof_ = false;
  skipByteOrderMark();
}

DataFileReader::~DataFileReader() { close(); }

void DataFileReader::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  eof_ = true;
}

// Spreadsheets often start a text export with a UTF-8 byte-order mark; it is
// no part of the data.  UTF-16 text would be read as garbage, so it is refused.
void DataFileReader::skipByteOrderMark() {
  if (!fill()) return;
  const auto at = [this](std::size_t i, unsigned char b) { return i < len_ && buffer_[i] == b; };
  if (at(0, 0xEF) && at(1, 0xBB) && at(2, 0xBF)) pos_ = 3;
  if ((at(0, 0xFF) && at(1, 0xFE)) || (at(0, 0xFE) && at(1, 0xFF))) throw DataFileError(msg::Utf16File);
}

bool DataFileReader::fill() {
  if (eof_) return false;
  for (;;) {
    const ssize_t got = ::read(fd_, buffer_, sizeof buffer_);
    if (got > 0) {
      pos_ = 0;
      len_ = static_cast<std::size_t>(got);
      bytesRead_ += got;
      return true;
    }
    if (got == 0) {
      eof_ = true;
      pos_ = len_ = 0;
      if (bytesRead_ < sizeAtOpen_) throw DataFileError(ShrankMessage(sizeAtOpen_, bytesRead_));
      return false;
    }
    if (errno == EINTR) continue;
    FailReading(errno);
  }
}

int DataFileReader::peekSlowly() {
  for (;;) {
    if (pos_ == len_ && !fill()) return EndOfInput;
    const int c = buffer_[pos_];
    if (c == CtrlZ) {
      eof_ = true;  // nothing after a Ctrl-Z is ever read
      pos_ = len_ = 0;
      return EndOfInput;
    }
    if (c != 0) return c;
    ++pos_;  // NUL bytes are skipped wherever they stand
  }
}

bool DataFileReader::atEnd() { return peek() == EndOfInput; }

DataFileReader::LineShape DataFileReader::skipLine() {
  if (atEnd()) Fail(msg::InputPastEnd);
  LineShape shape;
  for (;;) {
    // The bytes up to the next one that needs a closer look, straight from
    // the buffer; then that byte by the rules (refill, NUL, Ctrl-Z, line end).
    while (pos_ < len_) {
      const unsigned char c = buffer_[pos_];
      if (c == '\r' || c == '\n' || c == 0 || c == CtrlZ) break;
      if (c != ' ' && c != '\t') shape.blank = false;
      ++shape.length;
      ++pos_;
    }
    const int c = peek();
    if (c == EndOfInput || c == '\r' || c == '\n') break;
    if (c != ' ' && c != '\t') shape.blank = false;
    advance();
    ++shape.length;
  }
  line_ += ConsumeLineEnd(*this);
  return shape;
}

// Splits the next line into values for the sink; the line end is consumed.
template <typename Sink>
LineScan DataFileReader::scanLine(Sink& sink) {
  LineScan scan = ScanLine(*this, rules_, sink);
  scan.fault.line = line_;
  line_ += ConsumeLineEnd(*this);
  return scan;
}

DataFileReader::CountedLine DataFileReader::countLine() {
  if (seenFirstRow_) {
    const LineShape shape = skipLine();
    return {shape.blank ? LineKind::Blank : LineKind::Row, shape.length};
  }
  if (atEnd()) Fail(msg::InputPastEnd);
  NumberCount count;
  const LineScan scan = scanLine(count);
  if (scan.count == 0) return {LineKind::Blank, scan.length};
  seenFirstRow_ = true;
  return {count.numbers == 0 ? LineKind::Heading : LineKind::Row, scan.length};
}

// The values of the next line that is neither blank nor the heading line
// into row_; a heading line whose layout is faulty stops the reading.
const LineScan& DataFileReader::nextRow() {
  for (;;) {
    if (atEnd()) Fail(msg::InputPastEnd);
    row_->reset();
    const std::size_t line = line_;
    const LineScan& scan = rowScanner_->scan();
    line_ += ConsumeLineEnd(*this);
    if (scan.count == 0) continue;
    const bool first = !seenFirstRow_;
    seenFirstRow_ = true;
    if (first && row_->numbers == 0) {
      if (scan.fault) raiseAt(scan.fault, line);
      continue;
    }
    row_->line = line;
    return scan;
  }
}

void DataFileReader::raiseAt(const Fault& fault, std::size_t line) {
  Fault placed = fault;
  placed.line = line;
  placed.raise();
}

std::size_t DataFileReader::readRow(std::span<float> values) {
  row_->values = values;
  const LineScan& scan = nextRow();
  const std::size_t line = row_->line;
  if (scan.fault) raiseAt(scan.fault, line);
  if (scan.count != values.size()) {
    Fault wrong;
    wrong.kind = Fault::Kind::WrongCount;
    wrong.count = scan.count;
    wrong.expected = values.size();
    raiseAt(wrong, line);
  }
  if (row_->fault) raiseAt(row_->fault, line);
  return line;
}

}  // namespace errscope
