#include "datafile/data_file_reader.h"

#include <unistd.h>

#include <cerrno>

#include "core/fatal_error.h"
#include "format/text_to_number.h"
#include "datafile/open_data_file.h"

namespace errscope {

namespace {
constexpr int CtrlZ = 26;
constexpr int End = -1;
}  // namespace

DataFileReader::DataFileReader(std::string_view typedName) { open(typedName); }

DataFileReader::~DataFileReader() { close(); }

void DataFileReader::open(std::string_view typedName) {
  close();
  fd_ = openDataFile(typedName);
  pos_ = len_ = 0;
  eof_ = false;
  atLineStart_ = true;
}

void DataFileReader::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  eof_ = true;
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
    fail(errno == EISDIR ? msg::PathFileAccess : msg::DeviceIO);
  }
}

int DataFileReader::peek() {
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

int DataFileReader::get() {
  const int c = peek();
  if (c != End) ++pos_;
  return c;
}

bool DataFileReader::atEnd() { return peek() == End; }

namespace {
bool isLineEnd(int c) { return c == '\r' || c == '\n'; }
}  // namespace

// Consumes one line end: a line feed, a carriage return, or both together.
void DataFileReader::consumeLineEnd() {
  if (get() == '\r' && peek() == '\n') get();
}

std::string DataFileReader::readLine() {
  if (atEnd()) fail(msg::InputPastEnd);
  std::string line;
  for (int c = peek(); c != End && !isLineEnd(c); c = peek()) line.push_back(static_cast<char>(get()));
  if (peek() != End) consumeLineEnd();
  atLineStart_ = true;
  return line;
}

DataFileReader::LineShape DataFileReader::skipLine() {
  if (atEnd()) fail(msg::InputPastEnd);
  LineShape shape;
  for (int c = peek(); c != End && !isLineEnd(c); c = peek()) {
    if (get() != ' ') shape.blank = false;
    ++shape.length;
  }
  if (peek() != End) consumeLineEnd();
  atLineStart_ = true;
  return shape;
}

float DataFileReader::readValue() {
  // Blanks are skipped; at the start of a line, so are whole blank lines.
  for (;;) {
    while (peek() == ' ') get();
    if (!atLineStart_ || !isLineEnd(peek())) break;
    consumeLineEnd();
  }
  if (peek() == End) fail(msg::InputPastEnd);

  std::string text;
  for (int c = peek(); c != End && c != ' ' && c != ',' && !isLineEnd(c); c = peek())
    text.push_back(static_cast<char>(get()));

  atLineStart_ = false;
  if (peek() == ' ') {
    while (peek() == ' ') get();
  }
  if (peek() == ',') {
    get();
  } else if (isLineEnd(peek())) {
    consumeLineEnd();
    atLineStart_ = true;
  }

  const Conversion number = convertNumber(text, Precision::Single);
  if (number.overflow) fail(msg::Overflow);
  return static_cast<float>(number.value);
}

}  // namespace errscope
