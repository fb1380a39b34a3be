// The data-file reader on arbitrary file contents: the row count (atEnd and
// countLine, as the count runs it, with the heading line), then the rows of
// 1 + (first byte % 4) fields as the loads read them (one more than counted
// for every second input, to reach the end of the file), each checked
// against a model of the file built from the bytes alone.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "datafile/data_file_reader.h"
#include "core/fatal_error.h"
#include "format/text_to_number.h"
#include "fuzz_check.h"

namespace {

using errscope::fuzz::exact;
using errscope::fuzz::quoted;

// One temporary file per process, rewritten for every input: in $TMPDIR, else
// in /dev/shm when there is one (a disk file system's truncate-and-write on
// every input costs more than the reading under test), else in /tmp.
std::string scratchDirectory() {
  const char* dir = std::getenv("TMPDIR");
  if (dir != nullptr && *dir != 0) return dir;
  return ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
}

class ScratchFile {
 public:
  ScratchFile() {
    std::string name = scratchDirectory() + "/errscope-fuzz-XXXXXX";
    const int fd = ::mkstemp(name.data());
    if (fd < 0) std::abort();
    ::close(fd);
    path_ = name;
  }
  ~ScratchFile() { ::unlink(path_.c_str()); }
  const std::string& path() const { return path_; }

  void write(const std::uint8_t* data, std::size_t size) const {
    const int fd = ::open(path_.c_str(), O_WRONLY | O_TRUNC);
    if (fd < 0) std::abort();
    while (size > 0) {
      const ssize_t done = ::write(fd, data, size);
      if (done <= 0) std::abort();
      data += done;
      size -= static_cast<std::size_t>(done);
    }
    ::close(fd);
  }

 private:
  std::string path_;
};

bool isBlankLine(std::string_view line) { return line.find_first_not_of(' ') == std::string_view::npos; }

// The file as the reader should see it: a UTF-8 byte-order mark at the start
// dropped, everything before the first Ctrl-Z, NULs removed, split at LF, CR
// and CRLF; no empty line after a final line end.
struct Line {
  std::string text;
  bool ended = false;  // followed by a line end
};

bool isUtf16(std::string_view bytes) {
  return bytes.size() >= 2 && ((bytes[0] == '\xFF' && bytes[1] == '\xFE') || (bytes[0] == '\xFE' && bytes[1] == '\xFF'));
}

std::vector<Line> modelLines(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  std::string content;
  for (const char c : bytes) {
    if (c == 26) break;
    if (c != 0) content += c;
  }
  std::vector<Line> lines;
  std::size_t i = 0;
  while (i < content.size()) {
    Line line;
    while (i < content.size() && content[i] != '\r' && content[i] != '\n') line.text += content[i++];
    if (i < content.size()) {
      line.ended = true;
      if (content[i++] == '\r' && i < content.size() && content[i] == '\n') ++i;
    }
    lines.push_back(line);
  }
  return lines;
}

// The value texts of one line: split at its commas, each piece giving its
// blank-separated texts, or one empty text when it holds none; a line of
// blanks only holds no value.
std::vector<std::string> modelValueTexts(const std::string& line) {
  std::vector<std::string> texts;
  if (isBlankLine(line)) return texts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = line.find(',', start);
    const bool last = comma == std::string::npos;
    const std::string piece = line.substr(start, last ? std::string::npos : comma - start);
    bool any = false;
    std::size_t p = 0;
    while ((p = piece.find_first_not_of(' ', p)) != std::string::npos) {
      const std::size_t q = piece.find(' ', p);
      texts.push_back(piece.substr(p, q == std::string::npos ? std::string::npos : q - p));
      any = true;
      p = q;
    }
    if (!any) texts.emplace_back();
    if (last) break;
    start = comma + 1;
  }
  return texts;
}

bool hasNumber(const std::string& text) { return errscope::ConvertNumber(text, errscope::Precision::Single).hasDigits; }

// The rows the loads see: lines with values, less a first one in which no
// value begins with a number (the heading line); each with its line number.
struct Row {
  std::size_t line;
  std::vector<std::string> texts;
};

std::vector<Row> modelRows(const std::vector<Line>& lines, bool& heading) {
  std::vector<Row> rows;
  heading = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::vector<std::string> texts = modelValueTexts(lines[i].text);
    if (texts.empty()) continue;
    if (rows.empty() && !heading && std::none_of(texts.begin(), texts.end(), hasNumber)) {
      heading = true;
      continue;
    }
    rows.push_back({i + 1, std::move(texts)});
  }
  return rows;
}

void checkCount(const std::string& path, std::string_view bytes, const std::vector<Line>& expected, bool heading,
                std::size_t& rows) {
  const auto where = [&](std::size_t line) { return "file " + quoted(bytes) + ", line " + std::to_string(line); };
  using Kind = errscope::DataFileReader::LineKind;
  errscope::DataFileReader counter(path);
  std::size_t lines = 0;
  bool headingSeen = false, rowSeen = false;
  rows = 0;
  while (!counter.atEnd()) {
    const auto line = counter.countLine();
    FUZZ_CHECK(lines < expected.size(), where(lines + 1) + ": more lines than the file holds");
    FUZZ_CHECK(line.length == expected[lines].text.size(), where(lines + 1));
    FUZZ_CHECK((line.kind == Kind::Blank) == isBlankLine(expected[lines].text), where(lines + 1));
    if (line.kind == Kind::Heading) {
      FUZZ_CHECK(heading && !headingSeen && !rowSeen, where(lines + 1) + ": unexpected heading line");
      headingSeen = true;
    }
    if (line.kind == Kind::Row) {
      rowSeen = true;
      ++rows;
    }
    ++lines;
    FUZZ_CHECK(lines <= bytes.size() + 1, where(lines));
  }
  FUZZ_CHECK(headingSeen == heading, where(lines) + ": heading line not reported");
  FUZZ_CHECK(lines == expected.size(), where(lines) + ": expected " + std::to_string(expected.size()) + " lines");
}

// What reading row `row` must end with, or an empty text when it reads.
std::string expectedFailure(const Row& row, std::size_t fields) {
  for (std::size_t f = 0; f < std::min(fields, row.texts.size()); ++f) {
    const auto number = errscope::ConvertNumber(row.texts[f], errscope::Precision::Single);
    if (number.hasDigits && number.overflow) return std::string(errscope::msg::Overflow);
  }
  if (row.texts.size() != fields) return "Data file line " + std::to_string(row.line) + " holds ";
  for (std::size_t f = 0; f < fields; ++f)
    if (!hasNumber(row.texts[f])) return "Missing value ";
  return {};
}

void checkRows(const std::string& path, std::string_view bytes, std::size_t counted, std::size_t fields,
               const std::vector<Row>& rows) {
  const auto where = [&](std::size_t index) {
    return "file " + quoted(bytes) + ", " + std::to_string(fields) + " fields, row " + std::to_string(index + 1);
  };
  errscope::DataFileReader reader(path);
  std::vector<float> values(fields);
  for (std::size_t r = 0; r < counted; ++r) {
    const std::string failure = r < rows.size() ? expectedFailure(rows[r], fields)
                                                : std::string(errscope::msg::InputPastEnd);
    try {
      const std::size_t line = reader.readRow(values);
      FUZZ_CHECK(failure.empty(), where(r) + ": read, expected " + quoted(failure));
      FUZZ_CHECK(line == rows[r].line, where(r) + ": line " + std::to_string(line));
      for (std::size_t f = 0; f < fields; ++f) {
        const auto expected = static_cast<float>(errscope::ConvertNumber(rows[r].texts[f], errscope::Precision::Single).value);
        FUZZ_CHECK(std::bit_cast<std::uint32_t>(values[f]) == std::bit_cast<std::uint32_t>(expected),
                   where(r) + ": read " + exact(values[f]) + ", expected " + exact(expected) + " from " +
                       quoted(rows[r].texts[f]));
      }
    } catch (const errscope::FatalError& error) {
      const std::string message(error.message());
      FUZZ_CHECK(!failure.empty() && message.rfind(failure, 0) == 0,
                 where(r) + ": fatal error " + quoted(message) + ", expected " + quoted(failure));
      return;
    }
  }
}

// Inputs whose first byte is 252 or more (one in 64, as such files are
// slow to read) are placed behind one blank line
// long enough that they start in the last 32 bytes of the reader's 64 KiB
// buffer, so line ends, NULs and a Ctrl-Z meet its refill.
constexpr std::size_t ReaderBuffer = 65536;

std::string fileContents(const std::uint8_t* data, std::size_t size) {
  std::string contents;
  if (size >= 2 && data[0] >= 252) {
    contents.assign(ReaderBuffer - 2 - data[1] % 32, ' ');
    contents += '\n';
  }
  contents.append(reinterpret_cast<const char*>(data), size);
  return contents;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const ScratchFile file;
  const std::string contents = fileContents(data, size);
  file.write(reinterpret_cast<const std::uint8_t*>(contents.data()), contents.size());
  const std::string_view bytes = contents;

  if (isUtf16(bytes)) {
    try {
      errscope::DataFileReader reader(file.path());
      FUZZ_CHECK(false, "file " + quoted(bytes) + ": UTF-16 text opened");
    } catch (const errscope::FatalError& error) {
      FUZZ_CHECK(error.message() == errscope::msg::Utf16File, "file " + quoted(bytes) + ": " + std::string(error.message()));
    }
    return 0;
  }
  const std::vector<Line> lines = modelLines(bytes);
  bool heading = false;
  const std::vector<Row> rows = modelRows(lines, heading);
  std::size_t counted = 0;
  checkCount(file.path(), bytes, lines, heading, counted);
  FUZZ_CHECK(counted == rows.size(), "file " + quoted(bytes) + ": counted " + std::to_string(counted) + " rows");

  const std::size_t fields = size == 0 ? 1 : 1 + data[0] % 4;
  checkRows(file.path(), bytes, counted + (size > 1 ? data[1] % 2 : 0), fields, rows);
  return 0;
}
