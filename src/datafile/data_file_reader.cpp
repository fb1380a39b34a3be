#include "datafile/data_file_reader.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <type_traits>

#include "core/fatal_error.h"
#include "datafile/open_data_file.h"

namespace errscope {

namespace {

constexpr int CtrlZ = 26;
constexpr int End = -1;
constexpr std::size_t PreviewLength = 16;  // characters of a value shown in a message
constexpr std::size_t NameLength = 64;     // characters of a heading value kept as a field name

bool IsLineEnd(int c) { return c == '\r' || c == '\n'; }
bool EndsValue(int c) { return c == End || c == ' ' || c == ',' || IsLineEnd(c); }
// A byte of a value that needs no rule of its own (no separator, line end,
// NUL or Ctrl-Z).
bool IsOrdinaryValueByte(unsigned char c) { return !EndsValue(c) && c != 0 && c != CtrlZ; }

// An optional minus, then digits with at most one point among them: the
// common form of a value, which the standard conversion reads directly.
bool IsPlainDecimal(std::string_view text) {
  constexpr std::size_t Longest = 40;
  if (text.size() > Longest) return false;
  if (!text.empty() && text.front() == '-') text.remove_prefix(1);
  bool point = false, digit = false;
  for (const char c : text) {
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  return digit;
}

std::string ValuesText(std::size_t count) { return std::to_string(count) + (count == 1 ? " value" : " values"); }

[[noreturn]] void FailCount(std::size_t line, std::size_t count, std::size_t expected) {
  Fail("Data file line " + std::to_string(line) + " holds " + ValuesText(count) + ", not " +
       std::to_string(expected));
}

// A value correctly rounded to T: float, or double for the command line's
// double precision.
template <typename T>
T ValueOf(const NumberScanner& number) {
  const Conversion value = number.result(std::is_same_v<T, float> ? Precision::Single : Precision::Double);
  if (value.overflow) Fail(msg::Overflow);
  return static_cast<T>(value.value);
}

[[noreturn]] void FailMissing(std::size_t line, std::size_t field, const std::string& text) {
  Fail("Missing value " + (text.empty() ? std::string() : "\"" + text + "\" ") + "in data file line " +
       std::to_string(line) + ", field " + std::to_string(field));
}

}  // namespace

// One value of a line: the start of its text (for names and messages) and
// its number.  A plain decimal read straight from the buffer is converted by
// std::from_chars, which rounds correctly as the full conversion does, so
// the two give the same value; every other text goes through the scanner.
// (Zero, whose sign the full conversion drops, and anything from_chars
// declines go through the scanner too.)
class DataFileReader::Value {
 public:
  Value(std::string_view text, std::string_view plainDecimal, const NumberScanner* scanned)
      : text_(text.substr(0, NameLength)), plain_(plainDecimal), scanned_(scanned) {}

  std::string_view text() const { return text_; }
  bool hasNumber() const { return !plain_.empty() || scanned_->hasDigits(); }

  template <typename T>
  T as() const {
    if (plain_.empty()) return ValueOf<T>(*scanned_);
    T value = 0;
    const auto [end, error] = std::from_chars(plain_.data(), plain_.data() + plain_.size(), value);
    if (error == std::errc{} && end == plain_.data() + plain_.size() && value != 0) return value;
    NumberScanner number;
    for (const char c : plain_) number.take(c);
    return ValueOf<T>(number);
  }

 private:
  std::string_view text_;
  std::string_view plain_;
  const NumberScanner* scanned_;
};

// One line split into values.
struct DataFileReader::LineScan {
  std::size_t line = 0;
  std::size_t length = 0;   // characters of the line, its end not counted
  std::size_t count = 0;    // values in the line (0: a blank line)
  std::size_t numbers = 0;  // values that begin with a number
  std::size_t firstMissing = 0;  // field number of the first value without a number, or 0
  std::string missingText;       // the start of that value
};

DataFileReader::DataFileReader(std::string_view typedName) {
  fd_ = OpenDataFile(typedName);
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
  if ((at(0, 0xFF) && at(1, 0xFE)) || (at(0, 0xFE) && at(1, 0xFF))) Fail(msg::Utf16File);
}

bool DataFileReader::fill() {
  if (eof_) return false;
  for (;;) {
    const ssize_t got = ::read(fd_, buffer_, sizeof buffer_);
    if (got > 0) {
      pos_ = 0;
      len_ = static_cast<std::size_t>(got);
      return true;
    }
    if (got == 0) {
      eof_ = true;
      return false;
    }
    if (errno == EINTR) continue;
    Fail(errno == EISDIR ? msg::PathFileAccess : msg::DeviceIO);
  }
}

int DataFileReader::peekSlowly() {
  for (;;) {
    if (pos_ == len_ && !fill()) return End;
    const int c = buffer_[pos_];
    if (c == CtrlZ) {
      eof_ = true;  // nothing after a Ctrl-Z is ever read
      pos_ = len_ = 0;
      return End;
    }
    if (c != 0) return c;
    ++pos_;  // NUL bytes are skipped wherever they stand
  }
}

bool DataFileReader::atEnd() { return peek() == End; }

// Consumes one line end: a line feed, a carriage return, or both together.
void DataFileReader::consumeLineEnd() {
  if (get() == '\r' && peek() == '\n') get();
  ++line_;
}

DataFileReader::LineShape DataFileReader::skipLine() {
  if (atEnd()) Fail(msg::InputPastEnd);
  LineShape shape;
  for (;;) {
    // The bytes up to the next one that needs a closer look, straight from
    // the buffer; then that byte by the rules (refill, NUL, Ctrl-Z, line end).
    while (pos_ < len_) {
      const unsigned char c = buffer_[pos_];
      if (c == '\r' || c == '\n' || c == 0 || c == CtrlZ) break;
      if (c != ' ') shape.blank = false;
      ++shape.length;
      ++pos_;
    }
    const int c = peek();
    if (c == End || IsLineEnd(c)) break;
    if (get() != ' ') shape.blank = false;
    ++shape.length;
  }
  if (peek() != End) consumeLineEnd();
  return shape;
}

// Splits the next line into values and hands each to sink(index, value),
// index counting from 0; the line end is consumed.
template <typename Sink>
DataFileReader::LineScan DataFileReader::scanLine(Sink&& sink) {
  LineScan scan;
  scan.line = line_;
  const auto skipBlanks = [&] {
    while (peek() == ' ') {
      get();
      ++scan.length;
    }
  };
  const auto addValue = [&](const Value& value) {
    if (value.hasNumber()) {
      ++scan.numbers;
    } else if (scan.firstMissing == 0) {
      scan.firstMissing = scan.count + 1;
      scan.missingText = value.text().substr(0, PreviewLength);
    }
    sink(scan.count++, value);
  };
  bool afterComma = false;
  for (;;) {
    skipBlanks();
    if (peek() == End || IsLineEnd(peek())) {
      const NumberScanner empty;
      if (afterComma) addValue(Value({}, {}, &empty));  // "1,2," ends with an empty value
      break;
    }
    NumberScanner number;
    // The common case: the whole value stands in the buffer, up to the
    // separator or line end that ends it.
    std::size_t end = pos_;
    while (end < len_ && IsOrdinaryValueByte(buffer_[end])) ++end;
    if (end < len_ && EndsValue(buffer_[end])) {
      const std::string_view text(reinterpret_cast<const char*>(buffer_) + pos_, end - pos_);
      pos_ = end;
      scan.length += text.size();
      if (IsPlainDecimal(text)) {
        addValue(Value(text, text, nullptr));
      } else {
        for (const char c : text) number.take(c);
        addValue(Value(text, {}, &number));
      }
    } else {
      // A value cut by the end of the buffer, a NUL or a Ctrl-Z: by the rules.
      std::string text;
      for (int c = peek(); !EndsValue(c); c = peek()) {
        get();
        ++scan.length;
        number.take(static_cast<char>(c));
        if (text.size() < NameLength) text.push_back(static_cast<char>(c));
      }
      addValue(Value(text, {}, &number));
    }
    skipBlanks();
    afterComma = peek() == ',';
    if (afterComma) {
      get();
      ++scan.length;
    }
  }
  if (peek() != End) consumeLineEnd();
  return scan;
}

DataFileReader::CountedLine DataFileReader::countLine() {
  if (seenFirstRow_) {
    const LineShape shape = skipLine();
    return {shape.blank ? LineKind::Blank : LineKind::Row, shape.length};
  }
  if (atEnd()) Fail(msg::InputPastEnd);
  const LineScan scan = scanLine([](std::size_t, const Value&) {});
  if (scan.count == 0) return {LineKind::Blank, scan.length};
  seenFirstRow_ = true;
  return {scan.numbers == 0 ? LineKind::Heading : LineKind::Row, scan.length};
}

// The next line that is neither blank nor the heading line.
template <typename Sink>
DataFileReader::LineScan DataFileReader::nextRow(Sink&& sink) {
  for (;;) {
    if (atEnd()) Fail(msg::InputPastEnd);
    LineScan scan = scanLine(sink);
    if (scan.count == 0) continue;
    const bool first = !seenFirstRow_;
    seenFirstRow_ = true;
    if (first && scan.numbers == 0) continue;
    return scan;
  }
}

template <typename T>
std::size_t DataFileReader::readRowOf(std::span<T> values) {
  const LineScan scan = nextRow([&](std::size_t index, const Value& value) {
    if (index < values.size() && value.hasNumber()) values[index] = value.template as<T>();
  });
  if (scan.count != values.size()) FailCount(scan.line, scan.count, values.size());
  if (scan.firstMissing != 0) FailMissing(scan.line, scan.firstMissing, scan.missingText);
  return scan.line;
}

std::size_t DataFileReader::readRow(std::span<float> values) { return readRowOf(values); }
std::size_t DataFileReader::readRow(std::span<double> values) { return readRowOf(values); }

std::size_t DataFileReader::readRowOfAnyLength(std::vector<float>& values) {
  const LineScan scan = nextRow([&](std::size_t index, const Value& value) {
    if (index == 0) values.clear();
    values.push_back(value.hasNumber() ? value.as<float>() : 0.0f);
  });
  if (scan.firstMissing != 0) FailMissing(scan.line, scan.firstMissing, scan.missingText);
  return scan.line;
}

std::vector<std::string> DataFileReader::readHeading() {
  while (!seenFirstRow_ && !atEnd()) {
    std::vector<std::string> texts;
    const LineScan scan =
        scanLine([&](std::size_t, const Value& value) { texts.emplace_back(value.text()); });
    if (scan.count == 0) continue;
    seenFirstRow_ = true;
    if (scan.numbers == 0) return texts;
  }
  return {};
}

}  // namespace errscope
