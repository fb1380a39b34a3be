// The data-file reader on arbitrary file contents: the row count (atEnd and
// skipLine, as the count runs them), line reading, then value reading of
// 1 + (first byte % 4) fields for every counted row, each checked against a
// model of the file built from the bytes alone.
#include <fcntl.h>
#include <unistd.h>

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

// The file as the reader should see it: everything before the first Ctrl-Z,
// NULs removed, split at LF, CR and CRLF; no empty line after a final line end.
struct Line {
  std::string text;
  bool ended = false;  // followed by a line end
};

std::vector<Line> modelLines(std::string_view bytes) {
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

// The value stream: blank lines give nothing; any other line is split at its
// commas, and each piece gives its blank-separated texts, or one empty text
// when it holds none.  A blank last piece of the file's last line gives
// nothing when no line end follows it (the file ends before that value).
std::vector<std::string> modelValueTexts(const std::vector<Line>& lines) {
  std::vector<std::string> texts;
  for (const Line& line : lines) {
    if (isBlankLine(line.text)) continue;
    std::size_t start = 0;
    for (;;) {
      const std::size_t comma = line.text.find(',', start);
      const bool last = comma == std::string::npos;
      const std::string piece = line.text.substr(start, last ? std::string::npos : comma - start);
      bool any = false;
      std::size_t p = 0;
      while ((p = piece.find_first_not_of(' ', p)) != std::string::npos) {
        const std::size_t q = piece.find(' ', p);
        texts.push_back(piece.substr(p, q == std::string::npos ? std::string::npos : q - p));
        any = true;
        p = q;
      }
      if (!any && !(last && !line.ended)) texts.emplace_back();
      if (last) break;
      start = comma + 1;
    }
  }
  return texts;
}

void checkLines(const std::string& path, std::string_view bytes, const std::vector<Line>& expected,
                std::size_t& rows) {
  const auto where = [&](std::size_t line) { return "file " + quoted(bytes) + ", line " + std::to_string(line); };

  // The row count's loop.
  errscope::DataFileReader counter(path);
  std::size_t lines = 0;
  rows = 0;
  while (!counter.atEnd()) {
    const auto shape = counter.skipLine();
    FUZZ_CHECK(lines < expected.size(), where(lines + 1) + ": more lines than the file holds");
    FUZZ_CHECK(shape.length == expected[lines].text.size(), where(lines + 1));
    FUZZ_CHECK(shape.blank == isBlankLine(expected[lines].text), where(lines + 1));
    ++lines;
    FUZZ_CHECK(lines <= bytes.size() + 1, where(lines));
    if (!shape.blank) ++rows;
  }
  FUZZ_CHECK(lines == expected.size(), where(lines) + ": expected " + std::to_string(expected.size()) + " lines");

  // Line reading sees the same lines.
  errscope::DataFileReader reader(path);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    FUZZ_CHECK(!reader.atEnd(), where(i + 1));
    const std::string line = reader.readLine();
    FUZZ_CHECK(line == expected[i].text, where(i + 1) + ": read " + quoted(line));
  }
  FUZZ_CHECK(reader.atEnd(), where(expected.size()) + ": not at the end after the last line");
}

void checkValues(const std::string& path, std::string_view bytes, std::size_t rows, std::size_t fields,
                 const std::vector<std::string>& texts) {
  const auto where = [&](std::size_t index) {
    return "file " + quoted(bytes) + ", " + std::to_string(fields) + " fields, value " + std::to_string(index + 1);
  };
  errscope::DataFileReader reader(path);
  const std::size_t wanted = rows * fields;
  for (std::size_t i = 0; i < wanted; ++i) {
    const bool present = i < texts.size();
    errscope::Conversion number;
    if (present) number = errscope::convertNumber(texts[i], errscope::Precision::Single);
    try {
      const float value = reader.readValue();
      FUZZ_CHECK(i < bytes.size(), where(i) + ": more values than bytes");
      FUZZ_CHECK(present, where(i) + ": read " + exact(value) + " past the end of the file");
      FUZZ_CHECK(!number.overflow, where(i) + ": text " + quoted(texts[i]) + " should be an Overflow");
      const auto expectedValue = static_cast<float>(number.value);
      FUZZ_CHECK(std::bit_cast<std::uint32_t>(value) == std::bit_cast<std::uint32_t>(expectedValue),
                 where(i) + ": read " + exact(value) + ", expected " + exact(expectedValue) + " from " +
                     quoted(texts[i]));
    } catch (const errscope::FatalError& error) {
      const std::string_view message = error.message();
      FUZZ_CHECK(message == errscope::msg::InputPastEnd || message == errscope::msg::Overflow,
                 where(i) + ": unexpected fatal error " + std::string(message));
      if (message == errscope::msg::Overflow) {
        FUZZ_CHECK(present && number.overflow, where(i) + ": unexpected Overflow");
      } else {
        FUZZ_CHECK(!present, where(i) + ": unexpected end of file before " + quoted(texts[i]));
        FUZZ_CHECK(reader.atEnd(), where(i) + ": end of file reported while bytes are left");
      }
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

  const std::vector<Line> lines = modelLines(bytes);
  std::size_t rows = 0;
  checkLines(file.path(), bytes, lines, rows);

  const std::size_t fields = size == 0 ? 1 : 1 + data[0] % 4;
  checkValues(file.path(), bytes, rows, fields, modelValueTexts(lines));
  return 0;
}
