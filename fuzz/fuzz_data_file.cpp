// The data-file readers on arbitrary file contents, each checked against a
// model of the file built from the bytes alone:
//  - the dialogue's reader: the row count (atEnd and countLine, as the count
//    runs it, with the heading line), then the rows of 1 + (first byte % 4)
//    fields as the loads read them (one more than counted for every second
//    input, to reach the end of the file);
//  - the command line's reader, with the layout, the fields kept, the rule
//    for missing values, the threads and the window picked by the second
//    byte, a comment character and the heading rule by the third: the
//    heading, the field count, whether the first row could be a heading, the
//    rows, each precision's first fault under either rule for missing
//    values, and the kept values with their lines, and with field 1 the
//    group field too, each observation's group, and the same reading with
//    the fast path of plain lines turned off (every line by the slow path)
//    giving the same bits; with the decimals kept, by either path, the same
//    doubles and each field's most places after the decimal mark those of
//    its texts.  Its lines are split by
//    the command line's rules: a line holding a separator outside quotes at
//    its separators alone, `\"` a quote inside quotes, comment lines blank.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/fatal_error.h"
#include "datafile/data_file_reader.h"
#include "datafile/table_reader.h"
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

bool isUtf16(std::string_view bytes) {
  return bytes.size() >= 2 && ((bytes[0] == '\xFF' && bytes[1] == '\xFE') || (bytes[0] == '\xFE' && bytes[1] == '\xFF'));
}

// The file as the readers should see it: a UTF-8 byte-order mark at the start
// dropped, everything before the first Ctrl-Z, NULs removed, split at LF, CR
// and CRLF; no empty line after a final line end.
std::vector<std::string> modelLines(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  std::string content;
  for (const char c : bytes) {
    if (c == 26) break;
    if (c != 0) content += c;
  }
  std::vector<std::string> lines;
  std::size_t i = 0;
  while (i < content.size()) {
    std::string line;
    while (i < content.size() && content[i] != '\r' && content[i] != '\n') line += content[i++];
    if (i < content.size() && content[i++] == '\r' && i < content.size() && content[i] == '\n') ++i;
    lines.push_back(line);
  }
  return lines;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

enum class Kind { Number, Missing, NotANumber };

// The whole text is a number: an optional sign, digits with at most one
// decimal mark (at least one digit), then optionally E or D (either case),
// an optional sign and digits.
bool isWholeNumber(std::string_view t, char point) {
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  bool digits = false, mark = false;
  for (; i < t.size(); ++i) {
    if (t[i] >= '0' && t[i] <= '9') {
      digits = true;
    } else if (t[i] == point && !mark) {
      mark = true;
    } else {
      break;
    }
  }
  if (!digits) return false;
  if (i < t.size() && (t[i] == 'E' || t[i] == 'e' || t[i] == 'D' || t[i] == 'd')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
  }
  return i == t.size();
}

struct ModelValue {
  std::string text;  // a quoted value's content
  Kind kind = Kind::Missing;
};

// What can be wrong with a line before its values are looked at.
enum class LineFault { None, UnclosedQuote, TextAfterQuote, Semicolon };
const char* phraseOf(LineFault fault) {
  switch (fault) {
    case LineFault::UnclosedQuote: return "a double quote is not closed on its line";
    case LineFault::TextAfterQuote: return "text follows the closing quote";
    case LineFault::Semicolon: return "holds a semicolon";
    case LineFault::None: break;
  }
  return "";
}

struct ModelLine {
  std::vector<ModelValue> values;
  LineFault fault = LineFault::None;
  std::size_t faultField = 0;
};

// The kind of a value's text: a number when the whole text is one (and,
// where blanks may stand in it, holds none), missing without any digit.
Kind kindOf(const std::string& text, bool mayHoldBlanks, char point) {
  const bool digit = text.find_first_of("0123456789") != std::string::npos;
  const bool blanks = mayHoldBlanks && text.find_first_of(" \t") != std::string::npos;
  return !digit ? Kind::Missing : isWholeNumber(text, point) && !blanks ? Kind::Number : Kind::NotANumber;
}

// The command line's rule for a line that holds a separator outside quotes:
// split at the separators alone, blanks round each value dropped.
ModelLine separatedValues(const std::string& line, bool decimalComma) {
  const char separator = decimalComma ? ';' : ',';
  const char point = decimalComma ? ',' : '.';
  ModelLine model;
  const auto fault = [&](LineFault kind) {
    if (model.fault == LineFault::None) {
      model.fault = kind;
      model.faultField = model.values.size() + 1;
    }
  };
  std::size_t i = 0;
  for (;;) {
    while (i < line.size() && isBlank(line[i])) ++i;
    ModelValue value;
    if (i < line.size() && line[i] == '"') {
      bool closed = false;
      for (++i; i < line.size() && !closed; ++i) {
        if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '"') {
          value.text += '"';
          ++i;
        } else if (line[i] == '"' && i + 1 < line.size() && line[i + 1] == '"') {
          value.text += '"';
          ++i;
        } else if (line[i] == '"') {
          closed = true;
        } else {
          value.text += line[i];
        }
      }
      if (!closed) fault(LineFault::UnclosedQuote);
      bool after = false, semicolon = false;
      for (; i < line.size() && line[i] != separator; ++i) {
        if (isBlank(line[i])) continue;
        after = true;
        semicolon |= !decimalComma && line[i] == ';';
      }
      if (semicolon) fault(LineFault::Semicolon);
      if (after) fault(LineFault::TextAfterQuote);
    } else {
      while (i < line.size() && line[i] != separator) value.text += line[i++];
      while (!value.text.empty() && isBlank(value.text.back())) value.text.pop_back();
      if (!decimalComma && value.text.find(';') != std::string::npos) fault(LineFault::Semicolon);
    }
    value.kind = kindOf(value.text, true, point);
    model.values.push_back(std::move(value));
    if (i == line.size()) break;
    ++i;
  }
  return model;
}

// A line split by the rules: blanks and tabs separate, so does one separator
// with blanks around it or not; a value in double quotes is its content,
// doubled quotes standing for one (and, by the command line's rules, `\"`
// too).  By the command line's rules a line that holds a separator outside
// quotes is split at its separators alone.
ModelLine modelValues(const std::string& line, bool decimalComma, bool commandLine = false) {
  const char separator = decimalComma ? ';' : ',';
  const char point = decimalComma ? ',' : '.';
  ModelLine model;
  const auto fault = [&](LineFault kind) {
    if (model.fault == LineFault::None) {
      model.fault = kind;
      model.faultField = model.values.size() + 1;
    }
  };
  const auto ends = [&](char c) { return isBlank(c) || c == separator; };
  std::size_t i = 0;
  bool afterSeparator = false, separated = false;
  for (;;) {
    while (i < line.size() && isBlank(line[i])) ++i;
    if (i == line.size()) {
      if (afterSeparator) model.values.push_back({});
      break;
    }
    ModelValue value;
    bool quotedValue = false;
    if (line[i] == '"') {
      quotedValue = true;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        if (commandLine && line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '"') {
          value.text += '"';
          i += 2;
          continue;
        }
        if (line[i] == '"') {
          if (i + 1 < line.size() && line[i + 1] == '"') {
            value.text += '"';
            i += 2;
            continue;
          }
          ++i;
          closed = true;
          break;
        }
        value.text += line[i++];
      }
      if (!closed) {
        fault(LineFault::UnclosedQuote);
      } else {
        std::string after;
        while (i < line.size() && !ends(line[i])) after += line[i++];
        if (!decimalComma && after.find(';') != std::string::npos) fault(LineFault::Semicolon);
        if (!after.empty()) fault(LineFault::TextAfterQuote);
      }
    } else {
      while (i < line.size() && !ends(line[i])) value.text += line[i++];
      if (!decimalComma && value.text.find(';') != std::string::npos) fault(LineFault::Semicolon);
    }
    value.kind = kindOf(value.text, quotedValue, point);
    model.values.push_back(std::move(value));
    while (i < line.size() && isBlank(line[i])) ++i;
    afterSeparator = i < line.size() && line[i] == separator;
    if (afterSeparator) {
      ++i;
      separated = true;
    }
  }
  return commandLine && separated ? separatedValues(line, decimalComma) : model;
}

bool anyNumber(const ModelLine& line) {
  return std::any_of(line.values.begin(), line.values.end(), [](const ModelValue& v) { return v.kind == Kind::Number; });
}

std::vector<ModelLine> splitLines(const std::vector<std::string>& lines, bool decimalComma) {
  std::vector<ModelLine> split;
  for (const std::string& line : lines) split.push_back(modelValues(line, decimalComma));
  return split;
}

// The lines as the command line splits them; a line that begins with the
// comment character holds no value.
std::vector<ModelLine> commandLineSplit(const std::vector<std::string>& lines, bool decimalComma, char comment) {
  std::vector<ModelLine> split;
  for (const std::string& line : lines)
    split.push_back(comment != 0 && !line.empty() && line[0] == comment ? ModelLine{}
                                                                         : modelValues(line, decimalComma, true));
  return split;
}

// The heading: the first line with values, when none of them is a number.
std::optional<std::size_t> headingOf(const std::vector<ModelLine>& split) {
  for (std::size_t n = 0; n < split.size(); ++n)
    if (!split[n].values.empty()) return anyNumber(split[n]) ? std::nullopt : std::optional<std::size_t>(n);
  return std::nullopt;
}

// The value of a number's text, converted with a point as the decimal mark.
errscope::Conversion valueOf(std::string text, bool decimalComma, errscope::Precision precision) {
  if (decimalComma) std::replace(text.begin(), text.end(), ',', '.');
  return errscope::ConvertNumber(text, precision);
}

// A failure the model predicts: the message must begin with `start` and hold `phrase`.
struct Expected {
  std::string start, phrase;
  bool operator==(const Expected&) const = default;
  explicit operator bool() const { return !start.empty(); }
};

std::string at(std::size_t line, std::size_t field) {
  return "Data file line " + std::to_string(line) + ", field " + std::to_string(field) + ": ";
}

Expected lineFaultOf(const ModelLine& line, std::size_t lineNumber) {
  if (line.fault == LineFault::None) return {};
  return {at(lineNumber, line.faultField), phraseOf(line.fault)};
}

Expected valueFault(Kind kind, bool overflow, std::size_t line, std::size_t field, const char* range) {
  if (kind == Kind::Missing) return {"Missing value ", "in data file line " + std::to_string(line) + ", field " + std::to_string(field)};
  if (kind == Kind::NotANumber) return {at(line, field), "is not a number"};
  if (overflow) return {at(line, field), std::string("is beyond the ") + range + "-precision range"};
  return {};
}

bool matches(const std::string& message, const Expected& expected) {
  return message.rfind(expected.start, 0) == 0 && message.find(expected.phrase) != std::string::npos;
}

// --- The dialogue's reader ---

void checkCount(const std::string& path, std::string_view bytes, const std::vector<std::string>& lines,
                const std::vector<ModelLine>& split, std::optional<std::size_t> heading, std::size_t& rows) {
  const auto where = [&](std::size_t line) { return "file " + quoted(bytes) + ", line " + std::to_string(line); };
  using LineKind = errscope::DataFileReader::LineKind;
  errscope::DataFileReader counter(path);
  std::size_t n = 0;
  rows = 0;
  while (!counter.atEnd()) {
    FUZZ_CHECK(n < lines.size(), where(n + 1) + ": more lines than the file holds");
    const auto line = counter.countLine();
    FUZZ_CHECK(line.length == lines[n].size(), where(n + 1));
    const LineKind expected = split[n].values.empty() ? LineKind::Blank : heading == n ? LineKind::Heading : LineKind::Row;
    FUZZ_CHECK(line.kind == expected, where(n + 1) + ": kind " + std::to_string(static_cast<int>(line.kind)));
    rows += line.kind == LineKind::Row;
    ++n;
  }
  FUZZ_CHECK(n == lines.size(), where(n) + ": expected " + std::to_string(lines.size()) + " lines");
}

void checkRows(const std::string& path, std::string_view bytes, std::size_t counted, std::size_t fields,
               const std::vector<ModelLine>& split, std::optional<std::size_t> heading) {
  const auto where = [&](std::size_t row) {
    return "file " + quoted(bytes) + ", " + std::to_string(fields) + " fields, row " + std::to_string(row + 1);
  };
  errscope::DataFileReader reader(path);
  std::vector<float> values(fields);
  std::size_t next = 0;  // the next line to look at
  for (std::size_t r = 0; r < counted; ++r) {
    // The model: the next line with values, the heading line skipped (its layout checked).
    Expected failure;
    std::size_t line = 0;
    for (;;) {
      if (next == split.size()) {
        failure = {std::string(errscope::msg::InputPastEnd), ""};
        break;
      }
      const std::size_t n = next++;
      if (split[n].values.empty()) continue;
      if (heading == n) {
        failure = lineFaultOf(split[n], n + 1);
        if (failure) break;
        continue;
      }
      line = n + 1;
      failure = lineFaultOf(split[n], line);
      if (!failure && split[n].values.size() != fields)
        failure = {"Data file line " + std::to_string(line) + " holds " + std::to_string(split[n].values.size()), ""};
      for (std::size_t f = 0; !failure && f < fields; ++f) {
        const ModelValue& v = split[n].values[f];
        failure = valueFault(v.kind, valueOf(v.text, false, errscope::Precision::Single).overflow, line, f + 1, "single");
      }
      break;
    }
    try {
      const std::size_t read = reader.readRow(values);
      FUZZ_CHECK(!failure, where(r) + ": read, expected " + quoted(failure.start + " … " + failure.phrase));
      FUZZ_CHECK(read == line, where(r) + ": line " + std::to_string(read));
      for (std::size_t f = 0; f < fields; ++f) {
        const auto expected =
            static_cast<float>(valueOf(split[line - 1].values[f].text, false, errscope::Precision::Single).value);
        FUZZ_CHECK(std::bit_cast<std::uint32_t>(values[f]) == std::bit_cast<std::uint32_t>(expected),
                   where(r) + ": read " + exact(values[f]) + ", expected " + exact(expected));
      }
    } catch (const errscope::FatalError& error) {
      const std::string message(error.message());
      FUZZ_CHECK(failure && matches(message, failure),
                 where(r) + ": fatal error " + quoted(message) + ", expected " + quoted(failure.start + " … " + failure.phrase));
      return;
    }
  }
}

// --- The command line's reader ---

// The command line's names beside numbers: a text with a letter (or a byte
// beyond ASCII) in its first 64 characters, not a spreadsheet's error value
// (#…) and none of the missing-value markers.
bool isName(std::string_view text) {
  text = text.substr(0, errscope::NameLength);
  const bool letter = std::any_of(text.begin(), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || static_cast<unsigned char>(c) >= 128;
  });
  if (!letter || text[0] == '#') return false;
  std::string lower;
  for (const char c : text) lower += c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
  for (const char* marker : {"na", "n/a", "nan", "-nan", "+nan", "null", "none", "<na>", "inf", "-inf", "+inf",
                             "infinity", "-infinity", "+infinity", "1.#ind", "-1.#ind", "1.#qnan", "-1.#qnan"})
    if (lower == marker) return false;
  return true;
}

enum class HeadingChoice { Judged, Present, Absent };

// The heading and the first row as the command line takes them.
struct Prologue {
  std::optional<std::size_t> heading, first;  // line indices
  bool couldBeHeading = false;
  Expected opening;  // a fault raised when the file is opened
};

Prologue modelPrologue(const std::vector<ModelLine>& split, HeadingChoice choice) {
  const auto next = [&](std::size_t from) -> std::optional<std::size_t> {
    for (std::size_t n = from; n < split.size(); ++n)
      if (!split[n].values.empty()) return n;
    return std::nullopt;
  };
  Prologue p;
  const std::optional<std::size_t> one = next(0);
  if (!one) return p;
  p.opening = lineFaultOf(split[*one], *one + 1);
  if (p.opening) return p;
  const std::vector<ModelValue>& above = split[*one].values;
  const bool numbers = anyNumber(split[*one]);
  const std::optional<std::size_t> two = next(*one + 1);
  bool heading = choice == HeadingChoice::Present || (choice == HeadingChoice::Judged && !numbers);
  if (choice == HeadingChoice::Judged && two)
    for (std::size_t i = 0; i < std::min(above.size(), split[*two].values.size()); ++i)
      heading |= above[i].kind != Kind::Number && isName(above[i].text) && split[*two].values[i].kind == Kind::Number;
  if (heading) {
    p.heading = one;
    p.first = two;
    if (two) p.opening = lineFaultOf(split[*two], *two + 1);
    return p;
  }
  p.first = one;
  p.couldBeHeading = choice == HeadingChoice::Judged &&
                     std::any_of(above.begin(), above.end(), [](const ModelValue& v) { return v.kind != Kind::Number; });
  return p;
}

// The reading, with the missing values stopping it (rule 0) or left out (1).
struct TableModel {
  std::size_t fields = 0, rows = 0;
  Expected fault[2][2];  // by rule, then single and double
  std::vector<std::size_t> lines, leftOut;
  std::size_t leftOutCount = 0;
  std::vector<std::vector<std::string>> texts;  // of the kept fields, by observation, missing values left out
};

TableModel modelTable(const std::vector<ModelLine>& split, const Prologue& prologue,
                      const std::vector<std::size_t>& kept, bool decimalComma) {
  TableModel model;
  if (!prologue.first || prologue.opening) return model;
  model.fields = split[*prologue.first].values.size();
  for (std::size_t n = *prologue.first; n < split.size(); ++n) {
    const ModelLine& line = split[n];
    if (line.values.empty()) continue;
    ++model.rows;
    if (model.fault[1][1]) continue;
    Expected found[2][2];
    Expected layout = lineFaultOf(line, n + 1);
    if (!layout && line.values.size() != model.fields)
      layout = {"Data file line " + std::to_string(n + 1) + " holds " + std::to_string(line.values.size()), ""};
    bool missing = false;
    for (int r = 0; r < 2; ++r)
      for (int p = 0; p < 2; ++p) found[r][p] = layout;
    for (std::size_t k = 0; k < kept.size() && !layout; ++k) {
      const std::size_t field = kept[k];
      const ModelValue& v = line.values[field - 1];
      missing |= v.kind == Kind::Missing;
      const char* ranges[2] = {"single", "double"};
      for (int p = 0; p < 2; ++p) {
        const auto precision = p == 0 ? errscope::Precision::Single : errscope::Precision::Double;
        const bool overflow = v.kind == Kind::Number && valueOf(v.text, decimalComma, precision).overflow;
        const Expected fault = valueFault(v.kind, overflow, n + 1, field, ranges[p]);
        if (!found[0][p]) found[0][p] = fault;
        if (!found[1][p] && v.kind != Kind::Missing) found[1][p] = fault;
      }
    }
    for (int r = 0; r < 2; ++r)
      for (int p = 0; p < 2; ++p)
        if (found[r][p] && !model.fault[r][p]) model.fault[r][p] = found[r][p];
    if (found[1][1]) continue;
    if (missing) {
      if (model.leftOut.size() < errscope::LeftOut::LinesKept) model.leftOut.push_back(n + 1);
      ++model.leftOutCount;
      continue;
    }
    model.lines.push_back(n + 1);
    std::vector<std::string> texts;
    for (const std::size_t field : kept) texts.push_back(line.values[field - 1].text);
    model.texts.push_back(std::move(texts));
  }
  return model;
}

// The same reading with every line on the slow path: the fast path's lines
// of plain values give the same rows, faults, lines and bits.
template <typename Where>
void checkSlowPathAgrees(const std::string& path, const errscope::ReadingRules& rules, errscope::HeadingRule heading,
                         errscope::ColumnRequest request, const errscope::TableValues& fast, const Where& where) {
  request.plainLines = false;
  errscope::TableValues slow = errscope::TableReader(path, rules, errscope::FaultAdvice{}, heading).read(request);
  FUZZ_CHECK(slow.rows() == fast.rows() && slow.observations() == fast.observations(), where("slow path: rows"));
  for (const auto precision : {errscope::Precision::Single, errscope::Precision::Double}) {
    FUZZ_CHECK(slow.fault(precision).message() == fast.fault(precision).message() &&
                   slow.faultIfSkipping(precision).message() == fast.faultIfSkipping(precision).message(),
               where("slow path: fault " + quoted(slow.fault(precision).message())));
  }
  for (std::size_t i = 0; i < slow.observations(); ++i)
    FUZZ_CHECK(slow.lines().lineOf(i) == fast.lines().lineOf(i), where("slow path: line of " + std::to_string(i)));
  if (slow.fault(errscope::Precision::Double)) return;
  errscope::TableValues fastCopy = fast, slowCopy = slow;
  const errscope::TableColumns<double> a = fastCopy.take<double>(), b = slowCopy.take<double>();
  for (std::size_t k = 0; k < a.values.size(); ++k)
    for (std::size_t i = 0; i < a.values[k].size(); ++i)
      FUZZ_CHECK(std::bit_cast<std::uint64_t>(a.values[k][i]) == std::bit_cast<std::uint64_t>(b.values[k][i]),
                 where("slow path: double " + exact(b.values[k][i]) + ", fast " + exact(a.values[k][i])));
  if (slow.fault(errscope::Precision::Single)) return;
  fastCopy = fast;
  slowCopy = slow;
  const errscope::TableColumns<float> c = fastCopy.take<float>(), d = slowCopy.take<float>();
  for (std::size_t k = 0; k < c.values.size(); ++k)
    for (std::size_t i = 0; i < c.values[k].size(); ++i)
      FUZZ_CHECK(std::bit_cast<std::uint32_t>(c.values[k][i]) == std::bit_cast<std::uint32_t>(d.values[k][i]),
                 where("slow path: float " + exact(d.values[k][i]) + ", fast " + exact(c.values[k][i])));
}

// The places after the decimal mark a number's text reaches, as the reader
// keeps them: the digits after the mark less the exponent, within 0 and the
// reader's most.
int modelPlaces(const std::string& text, bool decimalComma) {
  const std::size_t e = text.find_first_of("eE");
  const std::string mantissa = text.substr(0, e);
  const std::size_t mark = mantissa.find(decimalComma ? ',' : '.');
  long long places = 0;
  if (mark != std::string::npos)
    for (std::size_t i = mark + 1; i < mantissa.size(); ++i) places += mantissa[i] >= '0' && mantissa[i] <= '9';
  if (e != std::string::npos) {
    std::size_t i = e + 1;
    const bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    long long exponent = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
      exponent = std::min<long long>(exponent * 10 + (text[i] - '0'), 1000000000);
    places -= negative ? -exponent : exponent;
  }
  return static_cast<int>(std::clamp<long long>(places, 0, errscope::Value::MostDecimalPlaces));
}

// The reading with the decimals kept, by the fast path and the slow: the
// same doubles, each field's most places those of the model's texts, and in
// single precision the doubles carried beside the floats.
template <typename Where>
void checkDecimals(const std::string& path, const errscope::ReadingRules& rules, errscope::HeadingRule heading,
                   errscope::ColumnRequest request, const errscope::TableColumns<double>& doubles,
                   const std::vector<std::vector<std::string>>& texts, bool single, const Where& where) {
  std::vector<int> most(request.fields.size(), 0);
  for (const std::vector<std::string>& row : texts)
    for (std::size_t k = 0; k < most.size() && k < row.size(); ++k)
      most[k] = std::max(most[k], modelPlaces(row[k], rules.decimalComma));
  request.decimals = true;
  for (const bool plain : {true, false}) {
    request.plainLines = plain;
    errscope::TableValues kept = errscope::TableReader(path, rules, errscope::FaultAdvice{}, heading).read(request);
    errscope::TableValues copy = kept;
    const errscope::TableColumns<double> d = kept.take<double>();
    FUZZ_CHECK(d.decimals == most, where(std::string("decimals kept") + (plain ? "" : ", slow path")));
    for (std::size_t k = 0; k < d.values.size(); ++k)
      FUZZ_CHECK(std::equal(d.values[k].begin(), d.values[k].end(), doubles.values[k].begin(), doubles.values[k].end(),
                            [](double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }),
                 where("doubles with the decimals kept"));
    if (!single) continue;
    const errscope::TableColumns<float> f = copy.take<float>();
    FUZZ_CHECK(f.decimals == most && f.nearest.size() == doubles.values.size(), where("decimals kept in single"));
    for (std::size_t k = 0; k < f.nearest.size() && k < doubles.values.size(); ++k)
      FUZZ_CHECK(std::equal(f.nearest[k].begin(), f.nearest[k].end(), doubles.values[k].begin(),
                            doubles.values[k].end(),
                            [](double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }),
                 where("the doubles carried in single"));
  }
}

void checkTable(const std::string& path, std::string_view bytes, const std::vector<std::string>& lines,
                std::uint8_t choice, std::uint8_t more) {
  const bool decimalComma = choice & 1;
  const bool skip = choice & 2;
  const unsigned threads = 1 + ((choice >> 2) & 3);
  const std::size_t window = std::size_t{16} << ((choice >> 4) & 7);
  const char comment = (more & 1) ? '#' : 0;
  const HeadingChoice headingChoice = (more >> 1) % 4 == 1 ? HeadingChoice::Present
                                      : (more >> 1) % 4 == 2 ? HeadingChoice::Absent
                                                             : HeadingChoice::Judged;
  const auto where = [&](const std::string& what) {
    return "file " + quoted(bytes) + (decimalComma ? ", decimal commas" : "") + (skip ? ", skip" : "") +
           (comment ? ", comments" : "") + ", heading rule " + std::to_string(static_cast<int>(headingChoice)) + ", " +
           std::to_string(threads) + " threads, window " + std::to_string(window) + ": " + what;
  };
  const std::vector<ModelLine> split = commandLineSplit(lines, decimalComma, comment);
  const Prologue prologue = modelPrologue(split, headingChoice);
  // The fields kept: those of {1, 2, 3} the file's first row holds.
  std::vector<std::size_t> kept;
  {
    const TableModel probe = modelTable(split, prologue, {}, decimalComma);
    for (std::size_t field = 1; field <= std::min<std::size_t>(probe.fields, 3); ++field)
      if (field != 2 || (choice & 0x80)) kept.push_back(field);
  }
  const TableModel model = modelTable(split, prologue, kept, decimalComma);
  const int rule = skip ? 1 : 0;

  std::optional<errscope::TableReader> reader;
  errscope::ReadingRules rules;
  rules.decimalComma = decimalComma;
  rules.comment = comment;
  const errscope::HeadingRule headingRule = headingChoice == HeadingChoice::Present  ? errscope::HeadingRule::Present
                                            : headingChoice == HeadingChoice::Absent ? errscope::HeadingRule::Absent
                                                                                     : errscope::HeadingRule::Judged;
  try {
    reader.emplace(path, rules, errscope::FaultAdvice{}, headingRule);
  } catch (const errscope::FatalError& error) {
    FUZZ_CHECK(prologue.opening && matches(std::string(error.message()), prologue.opening),
               where("opening failed with " + quoted(error.message())));
    return;
  }
  FUZZ_CHECK(!prologue.opening, where("opened, expected " + quoted(prologue.opening.start + prologue.opening.phrase)));
  FUZZ_CHECK(reader->fields() == model.fields, where("fields " + std::to_string(reader->fields())));
  FUZZ_CHECK(reader->firstRowCouldBeHeading() == prologue.couldBeHeading, where("could be a heading"));
  if (prologue.heading) {
    const std::vector<ModelValue>& names = split[*prologue.heading].values;
    FUZZ_CHECK(reader->heading().size() == names.size(), where("heading names"));
    for (std::size_t i = 0; i < reader->heading().size(); ++i)
      FUZZ_CHECK(reader->heading()[i] == std::string_view(names[i].text).substr(0, errscope::NameLength),
                 where("heading name " + std::to_string(i + 1)));
  } else {
    FUZZ_CHECK(reader->heading().empty(), where("a heading"));
  }
  errscope::ColumnRequest request;
  request.fields = kept;
  request.missing = skip ? errscope::MissingValues::Skip : errscope::MissingValues::Stop;
  request.threads = threads;
  request.windowBytes = window;
  errscope::TableValues values = reader->read(request);
  FUZZ_CHECK(values.rows() == model.rows, where("rows " + std::to_string(values.rows())));
  checkSlowPathAgrees(path, rules, headingRule, request, values, where);
  for (int p = 0; p < 2; ++p) {
    const auto precision = p == 0 ? errscope::Precision::Single : errscope::Precision::Double;
    for (int r = 0; r < 2; ++r) {
      const Expected& expected = model.fault[r == 0 ? rule : 1][p];
      const std::string message = (r == 0 ? values.fault(precision) : values.faultIfSkipping(precision)).message();
      FUZZ_CHECK(message.empty() == !expected && (message.empty() || matches(message, expected)),
                 where(std::string(r == 0 ? "fault " : "fault if skipping ") + quoted(message) + ", expected " +
                       quoted(expected.start + " … " + expected.phrase)));
    }
  }
  if (model.fault[rule][1]) return;
  FUZZ_CHECK(values.observations() == model.lines.size(), where("observations " + std::to_string(values.observations())));
  for (std::size_t i = 0; i < model.lines.size(); ++i)
    FUZZ_CHECK(values.lines().lineOf(i) == model.lines[i], where("line of observation " + std::to_string(i + 1)));
  FUZZ_CHECK(values.leftOut().firstLines == model.leftOut && values.leftOut().count == model.leftOutCount,
             where("left out"));
  // Field 1 and the last kept field as text fields too (the same field
  // twice when it is the only one): the same observations, each in each
  // field's text as written, numbered in the order first seen.
  if (!kept.empty() && kept.front() == 1) {
    errscope::TableReader again(path, rules, errscope::FaultAdvice{}, headingRule);
    errscope::ColumnRequest withTexts = request;
    withTexts.textFields = {1, kept.back()};
    errscope::TableValues texts = again.read(withTexts);
    FUZZ_CHECK(!texts.fault(errscope::Precision::Double), where("a fault with the text fields"));
    FUZZ_CHECK(texts.observations() == values.observations(), where("observations with the text fields"));
    for (std::size_t k = 0; k < 2; ++k) {
      const std::vector<std::uint32_t> numbers = texts.takeTextNumbers(k);
      const std::vector<std::string> names = texts.takeTexts(k);
      FUZZ_CHECK(numbers.size() == model.texts.size(), where("a text per observation"));
      std::uint32_t next = 0;
      for (std::size_t i = 0; i < numbers.size() && i < model.texts.size(); ++i) {
        FUZZ_CHECK(numbers[i] <= next && numbers[i] < names.size(), where("texts numbered in the order first seen"));
        next = std::max(next, numbers[i] + 1);
        const std::string& text = k == 0 ? model.texts[i].front() : model.texts[i].back();
        FUZZ_CHECK(names[numbers[i]] == text,
                   where("text " + quoted(names[numbers[i]]) + " of observation " + std::to_string(i + 1)));
      }
    }
  }
  const bool single = !model.fault[rule][0];
  errscope::TableValues copy = values;
  const errscope::TableColumns<double> doubles = values.take<double>();
  std::optional<errscope::TableColumns<float>> floats;
  if (single) floats = copy.take<float>();
  checkDecimals(path, rules, headingRule, request, doubles, model.texts, single, where);
  for (std::size_t i = 0; i < model.texts.size(); ++i)
    for (std::size_t k = 0; k < kept.size(); ++k) {
      const std::string& text = model.texts[i][k];
      const double d = valueOf(text, decimalComma, errscope::Precision::Double).value;
      FUZZ_CHECK(std::bit_cast<std::uint64_t>(doubles.of(kept[k])[i]) == std::bit_cast<std::uint64_t>(d),
                 where("double " + exact(doubles.of(kept[k])[i]) + " from " + quoted(text)));
      if (!single) continue;
      const auto f = static_cast<float>(valueOf(text, decimalComma, errscope::Precision::Single).value);
      FUZZ_CHECK(std::bit_cast<std::uint32_t>(floats->of(kept[k])[i]) == std::bit_cast<std::uint32_t>(f),
                 where("float " + exact(floats->of(kept[k])[i]) + " from " + quoted(text)));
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
    for (int reader = 0; reader < 2; ++reader) {
      try {
        if (reader == 0)
          errscope::DataFileReader opened(file.path());
        else
          errscope::TableReader opened(file.path());
        FUZZ_CHECK(false, "file " + quoted(bytes) + ": UTF-16 text opened");
      } catch (const errscope::FatalError& error) {
        FUZZ_CHECK(error.message() == errscope::msg::Utf16File, "file " + quoted(bytes) + ": " + std::string(error.message()));
      }
    }
    return 0;
  }
  const std::vector<std::string> lines = modelLines(bytes);
  const std::vector<ModelLine> split = splitLines(lines, false);
  const std::optional<std::size_t> heading = headingOf(split);
  std::size_t counted = 0;
  checkCount(file.path(), bytes, lines, split, heading, counted);
  const std::size_t fields = size == 0 ? 1 : 1 + data[0] % 4;
  checkRows(file.path(), bytes, counted + (size > 1 ? data[1] % 2 : 0), fields, split, heading);
  checkTable(file.path(), bytes, lines, size > 1 ? data[1] : 0, size > 2 ? data[2] : 0);
  return 0;
}
