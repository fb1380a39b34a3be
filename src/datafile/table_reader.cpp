#include "datafile/table_reader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <limits>
#include <optional>
#include <type_traits>

#include "core/contract.h"
#include "core/thread_pool.h"
#include "core/usable_cores.h"
#include "datafile/line_scanner.h"
#include "datafile/open_data_file.h"
#include "datafile/plain_lines.h"

namespace errscope {

namespace {

constexpr std::size_t WindowPerThread = std::size_t{4} << 20;
constexpr std::size_t SmallestWindow = std::size_t{8} << 20;
constexpr std::size_t LargestWindow = std::size_t{64} << 20;
constexpr std::size_t SmallestPiece = std::size_t{1} << 20;

// The bytes of a window, all in memory: NULs removed, nothing after a Ctrl-Z.
struct MemorySource {
  const char* pos;
  const char* end;
  int peek() const { return pos < end ? static_cast<unsigned char>(*pos) : EndOfInput; }
  void advance() {
    if (pos < end) ++pos;
  }
  std::string_view run() const { return {pos, static_cast<std::size_t>(end - pos)}; }
  bool runIsFinal() const { return true; }
  void skip(std::size_t n) { pos += n; }
  void stepBack(std::size_t n) { pos -= n; }
};

// Room for the observations the rest of the file is likely to hold, judged
// by the `bound` in the first `parsed` of its `total` bytes; pages never
// written cost no memory.  Where the size is not known (a pipe), twice the
// room there is.
std::size_t ColumnRoom(std::size_t bound, std::size_t capacity, std::uint64_t total, std::uint64_t parsed) {
  if (total == 0) return std::max(bound, 2 * capacity);
  const double estimate =
      static_cast<double>(bound) * static_cast<double>(total) / static_cast<double>(std::max<std::uint64_t>(parsed, 1));
  return std::max(bound, static_cast<std::size_t>(std::min(estimate * 1.25, 1e18)));
}

// Right after the first line end at or after p.
const char* AfterLineEnd(const char* p, const char* end) {
  while (p < end && *p != '\n' && *p != '\r') ++p;
  if (p == end) return end;
  if (*p == '\r' && p + 1 < end && p[1] == '\n') return p + 2;
  return p + 1;
}

// What the values of the first line with values are to the heading test:
// whether any is a number or any is not, and, where both are (the line may
// be names or values), which of them are names: a bit each, found by a
// second scan of that line only then, so that a long heading of names costs
// nothing beyond its names.
struct FirstLineKinds {
  std::vector<bool> name;
  bool anyNumber = false, anyOther = false;
  void clear() {
    name.clear();
    anyNumber = anyOther = false;
  }
};

// The first line with values: its texts, and whether they hold numbers.
struct FirstLineSink {
  NameList& names;
  FirstLineKinds& kinds;
  bool wants(std::size_t) const { return true; }
  void take(std::size_t, const Value& value) {
    names.add(value.text());
    const bool number = value.kind() == ValueKind::Number;
    kinds.anyNumber |= number;
    kinds.anyOther |= !number;
  }
  void restart() {
    names.restart();
    kinds.clear();
  }
};

// That line scanned again: which of its values are names.
struct NameBitsSink {
  std::vector<bool>& name;
  bool wants(std::size_t) const { return true; }
  void take(std::size_t, const Value& value) { name.push_back(value.kind() != ValueKind::Number && IsName(value.text())); }
  void restart() { name.clear(); }
};

// The line after it: whether a number stands below one of its names.
struct NextLineSink {
  const FirstLineKinds& above;
  bool numberBelowName = false;
  bool wants(std::size_t index) const { return index < above.name.size() && above.name[index]; }
  void take(std::size_t, const Value& value) { numberBelowName |= value.kind() == ValueKind::Number; }
  void restart() { numberBelowName = false; }
};

struct NothingWanted {
  bool wants(std::size_t) const { return false; }
  void take(std::size_t, const Value&) {}
  void restart() {}
};

void Note(Fault& fault, Fault::Kind kind, std::size_t index, const Value& value, Precision precision) {
  if (fault) return;
  fault.kind = kind;
  fault.field = index + 1;
  fault.precision = precision;
  fault.text = std::string(value.text());
}

// The kept values of one row, read as double, with the first value fault in
// field order as each precision sees it, missing values aside, and the first
// missing value.  Kept for every row of a piece.
struct RowSink {
  RowSink(const std::vector<int>& slots, std::size_t columns, bool keep, bool keepDecimals)
      : slotOf(slots), values(columns), decimals(keepDecimals ? columns : 0), keepMissing(keep) {}
  void reset() {
    single.kind = precise.kind = missing.kind = Fault::Kind::None;
    fixes.clear();
  }
  void restart() { reset(); }
  bool anyMissing() const { return static_cast<bool>(missing); }
  // The row's first fault in field order when a missing value stops the reading.
  const Fault& stopping(const Fault& other) const {
    return missing && (!other || missing.field < other.field) ? missing : other;
  }

  const std::vector<int>& slotOf;  // by value index: the column, or -1
  std::vector<double> values;
  std::vector<int> decimals;  // each value's places after the point, when kept
  bool keepMissing;  // a missing value is a NaN (MissingValues::Keep)
  std::vector<std::pair<std::size_t, float>> fixes;  // column, float
  Fault single, precise, missing;

  bool wants(std::size_t index) const { return index < slotOf.size() && slotOf[index] >= 0; }
  void take(std::size_t index, const Value& value) {
    const auto column = static_cast<std::size_t>(slotOf[index]);
    switch (value.kind()) {
      case ValueKind::Number: {
        const Converted<double> number = value.as<double>();
        if (number.overflow) {
          Note(precise, Fault::Kind::BeyondRange, index, value, Precision::Double);
          Note(single, Fault::Kind::BeyondRange, index, value, Precision::Single);
          return;
        }
        values[column] = number.value;
        if (!decimals.empty()) decimals[column] = value.decimalPlaces();
        if (IsSingleMidpoint(number.value)) {
          const Converted<float> nearest = value.as<float>();
          if (nearest.overflow)
            Note(single, Fault::Kind::BeyondRange, index, value, Precision::Single);
          else
            fixes.emplace_back(column, nearest.value);
        } else if (std::isinf(static_cast<float>(number.value))) {
          Note(single, Fault::Kind::BeyondRange, index, value, Precision::Single);
        }
        return;
      }
      case ValueKind::Missing:
        if (keepMissing)
          values[column] = std::numeric_limits<double>::quiet_NaN();
        else
          Note(missing, Fault::Kind::Missing, index, value, Precision::Double);
        return;
      case ValueKind::NotANumber:
        Note(precise, Fault::Kind::NotANumber, index, value, Precision::Double);
        Note(single, Fault::Kind::NotANumber, index, value, Precision::Single);
        return;
    }
  }
};

// A group's text that stands for none: empty, or the marker R, pandas or a
// database writes for a missing text (NA, N/A, NaN, NULL, <NA>, in any case).
bool IsMissingGroup(std::string_view text) {
  static constexpr std::string_view Markers[] = {"na", "n/a", "nan", "null", "<na>"};
  if (text.size() > 4) return false;
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower.empty() || std::find(std::begin(Markers), std::end(Markers), lower) != std::end(Markers);
}

// A row's values and the texts of its text fields (a group's, a subject's),
// each kept whole as written (a number's too); a missing text is the row's
// missing value, or with MissingValues::Keep no text.  The fields are few:
// each value's index is looked up among them in turn.
struct TextRowSink : RowSink {
  TextRowSink(const std::vector<int>& slots, std::size_t columns, bool keep, bool keepDecimals,
              const std::vector<std::size_t>& fields)
      : RowSink(slots, columns, keep, keepDecimals), textFields(fields), texts(fields.size()), noText(fields.size()) {}
  void reset() {
    RowSink::reset();
    for (std::string& text : texts) text.clear();
    std::fill(noText.begin(), noText.end(), false);
  }
  void restart() { reset(); }
  bool isText(std::size_t index) const {
    return std::find(textFields.begin(), textFields.end(), index + 1) != textFields.end();
  }
  bool wants(std::size_t index) const { return isText(index) || RowSink::wants(index); }
  void take(std::size_t index, const Value& value) {
    if (isText(index)) {
      const bool missingText = IsMissingGroup(value.wholeText());
      if (missingText && !keepMissing) Note(missing, Fault::Kind::Missing, index, value, Precision::Double);
      for (std::size_t k = 0; k < textFields.size(); ++k) {
        if (textFields[k] != index + 1) continue;
        if (missingText)
          noText[k] = keepMissing;
        else
          texts[k].assign(value.wholeText());
      }
      if (!RowSink::wants(index)) return;
    }
    RowSink::take(index, value);
  }

  const std::vector<std::size_t>& textFields;  // 1-based, as requested
  std::vector<std::string> texts;
  std::vector<bool> noText;
};

}  // namespace

// One piece of a window: whole lines, parsed on one thread.  Its lines and
// observations count from 0; the join places them.  Its values go straight
// into the columns, from the place its lines leave for them: no more
// observations than lines.
struct TableReader::Piece {
  const char* begin = nullptr;
  const char* end = nullptr;
  bool countOnly = false;  // an earlier piece already stopped the reading
  std::size_t lineBound = 0;  // the lines of the piece, counted before it is parsed
  std::size_t lines = 0, rows = 0, observations = 0;
  std::vector<double*> out;   // per column: where the piece's first observation goes
  std::vector<int> decimals;  // per column, when kept: the most places after the point of its observations
  std::vector<TableValues::SingleFix> fixes;
  std::vector<std::pair<std::size_t, std::size_t>> skipped;  // observation, lines before it
  LeftOut leftOut;
  std::vector<FirstSeenNames> textNames;          // per text field: the piece's texts, numbered in it
  std::vector<std::vector<std::uint32_t>> textOf;  // per text field, by observation of the piece
  Fault single, precise;          // the first faults, missing values left out
  Fault stopSingle, stopPrecise;  // the first faults where a missing value stops the reading
  std::exception_ptr failure;

  void skipLine() {
    if (!skipped.empty() && skipped.back().first == observations)
      ++skipped.back().second;
    else
      skipped.emplace_back(observations, 1);
  }
  void parse(const ReadingRules& rules, const std::vector<int>& slotOf, std::size_t slots, std::size_t expected,
             const ColumnRequest& request);
  template <bool SeparatorsAlone, typename Sink>
  void parseLines(const ReadingRules& rules, Sink& sink, const std::vector<int>& slotOf, std::size_t slots,
                  std::size_t expected, bool plainLines);
  bool takeFaults(const LineScan& scan, RowSink& sink, std::size_t line, std::size_t expected);
  void keepDecimals(const RowSink& sink);
  void countLines();
  void countRows(char comment);
};

// The lines of the piece: its line ends, and a last line without one.
void TableReader::Piece::countLines() {
  const auto size = static_cast<std::size_t>(end - begin);
  if (size == 0) return;
  if (std::memchr(begin, '\r', size) == nullptr) {
    lineBound = static_cast<std::size_t>(std::count(begin, end, '\n'));  // vectorised: a line is a few bytes
  } else {
    for (const char* p = begin; p < end; ++p)
      lineBound += *p == '\n' || (*p == '\r' && (p + 1 == end || p[1] != '\n'));
  }
  lineBound += end[-1] != '\n' && end[-1] != '\r';
}

// Whether the fast path is tried on the next line: while lines that it
// leaves to the slow path stay few, so that a file of other lines is not
// scanned twice.
class PlainLineCount {
 public:
  explicit PlainLineCount(bool tried) : tried_(tried) {}
  bool tried() const { return tried_; }
  // Counts a line tried; returns whether it was plain.
  bool count(bool plain) {
    if (plain) {
      ++plain_;
    } else if (++other_ > 64 && other_ > plain_ / 16) {
      tried_ = false;
    }
    return plain;
  }

 private:
  std::size_t plain_ = 0, other_ = 0;
  bool tried_;
};

// A piece without a separator holds no line that the rule of separators
// alone splits otherwise: it is parsed by the plain path alone.  Text
// fields have a sink of their own, so that a reading without one pays nothing.
void TableReader::Piece::parse(const ReadingRules& rules, const std::vector<int>& slotOf, std::size_t slots,
                               std::size_t expected, const ColumnRequest& request) {
  const auto size = static_cast<std::size_t>(end - begin);
  const bool separatorsAlone = rules.separatorAlone && std::memchr(begin, rules.separator(), size) != nullptr;
  const bool keep = request.missing == MissingValues::Keep;
  const auto parseWith = [&](auto& sink, bool plainLines) {
    if (separatorsAlone)
      parseLines<true>(rules, sink, slotOf, slots, expected, plainLines);
    else
      parseLines<false>(rules, sink, slotOf, slots, expected, plainLines);
  };
  if (!request.textFields.empty()) {
    // The fast path keeps numbers alone: a text takes the full scan.
    textNames.resize(request.textFields.size());
    textOf.resize(request.textFields.size());
    TextRowSink sink(slotOf, slots, keep, !decimals.empty(), request.textFields);
    parseWith(sink, false);
  } else {
    RowSink sink(slotOf, slots, keep, !decimals.empty());
    parseWith(sink, request.plainLines);
  }
}

// The line from `start` split again at its separators alone into `again`;
// returns where it ends.  A call of its own, which leaves the common path's
// source in registers.
template <typename Sink>
[[gnu::noinline]] static const char* SplitAgain(const char* start, const char* end, const ReadingRules& rules, Sink& sink,
                                         LineScan& again) {
  MemorySource in{start, end};
  again = SeparatorSplit<Sink>::Of(in.run(), rules, sink);
  return start + again.length;
}

template <bool SeparatorsAlone, typename Sink>
void TableReader::Piece::parseLines(const ReadingRules& rules, Sink& sink, const std::vector<int>& slotOf,
                                    std::size_t slots, std::size_t expected, bool plainLines) {
  MemorySource in{begin, end};
  LineScanner<MemorySource, Sink, SeparatorsAlone> scanner(in, rules, sink);
  LineScan again;
  PlainLineCount plain(plainLines);
  const PlainLines fast(rules, slotOf, expected);
  // A plain line's places after the point, kept once the whole line is read
  // (a line the fast path gives up on may be left out).
  std::vector<int> lineDecimals(decimals.size(), 0);
  while (in.pos < in.end && !countOnly) {
    if (plain.tried()) {
      const PlainLines::Line read =
          fast.read(in.pos, in.end, out.data(), observations, decimals.empty() ? nullptr : lineDecimals.data());
      if (plain.count(read.next != nullptr)) {
        in.pos = read.next;
        ++lines;
        if (read.blank) {
          skipLine();
        } else {
          ++rows;
          ++observations;
          for (std::size_t c = 0; c < decimals.size(); ++c) decimals[c] = std::max(decimals[c], lineDecimals[c]);
        }
        continue;
      }
    }
    sink.reset();
    const LineScan* scan = &scanner.scan();
    if constexpr (SeparatorsAlone) {
      if (scan->splitAtBoth) [[unlikely]] {
        in.pos = SplitAgain(in.pos - scan->length, in.end, rules, sink, again);
        scan = &again;
      }
    }
    ConsumeLineEnd(in);
    const std::size_t line = lines++;
    if (scan->count == 0) {
      skipLine();
      continue;
    }
    ++rows;
    if (scan->fault || scan->count != expected || sink.single || sink.precise || sink.missing) [[unlikely]] {
      if (!takeFaults(*scan, sink, line, expected)) break;
      if (sink.anyMissing()) {
        if (leftOut.firstLines.size() < LeftOut::LinesKept) leftOut.firstLines.push_back(line);
        ++leftOut.count;
        skipLine();
        continue;
      }
    }
    for (std::size_t c = 0; c < slots; ++c) out[c][observations] = sink.values[c];
    if (!decimals.empty()) keepDecimals(sink);
    for (const auto& [column, value] : sink.fixes) fixes.push_back({observations, column, value});
    if constexpr (std::is_same_v<Sink, TextRowSink>)
      for (std::size_t k = 0; k < sink.texts.size(); ++k)
        textOf[k].push_back(sink.noText[k] ? FirstSeenNames::None : textNames[k].add(sink.texts[k]));
    ++observations;
  }
  if (countOnly) {
    begin = in.pos;
    countRows(rules.comment);
  }
}

// The places after the point of a row kept, into the piece's most.
void TableReader::Piece::keepDecimals(const RowSink& sink) {
  for (std::size_t c = 0; c < decimals.size(); ++c) decimals[c] = std::max(decimals[c], sink.decimals[c]);
}

// The faults of a row that has one, or a missing value: the first of each
// precision and rule are kept.  False when the row stops the reading.
bool TableReader::Piece::takeFaults(const LineScan& scan, RowSink& sink, std::size_t line, std::size_t expected) {
  if (scan.fault) {
    sink.single = sink.precise = scan.fault;
    sink.missing.kind = Fault::Kind::None;
  } else if (scan.count != expected) {
    sink.single.kind = Fault::Kind::WrongCount;
    sink.single.count = scan.count;
    sink.single.expected = expected;
    sink.precise = sink.single;
    sink.missing.kind = Fault::Kind::None;
  }
  if (!stopSingle) {
    if (const Fault& first = sink.stopping(sink.single)) {
      stopSingle = first;
      stopSingle.line = line;
    }
  }
  if (!stopPrecise) {
    if (const Fault& first = sink.stopping(sink.precise)) {
      stopPrecise = first;
      stopPrecise.line = line;
    }
  }
  if (sink.single && !single) {
    single = sink.single;
    single.line = line;
  }
  if (sink.precise) {
    precise = sink.precise;
    precise.line = line;
    countOnly = true;  // nothing later counts but the rows
    return false;
  }
  return true;
}

// The rows of the rest of the piece, without their values.
void TableReader::Piece::countRows(char comment) {
  const char* p = begin;
  while (p < end) {
    bool blank = comment != 0 && *p == comment;
    if (blank)
      while (p < end && *p != '\n' && *p != '\r') ++p;
    else
      blank = true;
    for (; p < end && *p != '\n' && *p != '\r'; ++p) blank &= *p == ' ' || *p == '\t';
    rows += !blank;
    ++lines;
    if (p < end && *p == '\r' && p + 1 < end && p[1] == '\n') ++p;
    if (p < end) ++p;
  }
}

std::size_t LineMap::lineOf(std::size_t observation) const {
  const auto after = std::upper_bound(skipped_.begin(), skipped_.end(), observation,
                                      [](std::size_t o, const auto& entry) { return o < entry.first; });
  return 1 + observation + (after == skipped_.begin() ? 0 : std::prev(after)->second);
}

void LineMap::skip(std::size_t observation, std::size_t lines) {
  if (lines == 0) return;
  const std::size_t before = skipped_.empty() ? 0 : skipped_.back().second;
  if (!skipped_.empty() && skipped_.back().first == observation)
    skipped_.back().second += lines;
  else
    skipped_.emplace_back(observation, before + lines);
}

template <typename T>
const Column<T>& TableColumns<T>::of(std::size_t field) const {
  const auto at = std::lower_bound(fields.begin(), fields.end(), field);
  return values[static_cast<std::size_t>(at - fields.begin())];
}
template struct TableColumns<float>;
template struct TableColumns<double>;

template <typename T>
TableColumns<T> TableValues::take(const FaultAdvice& advice) {
  constexpr Precision precision = std::is_same_v<T, float> ? Precision::Single : Precision::Double;
  if (const Fault& first = fault(precision)) first.raise(advice);
  TableColumns<T> taken;
  taken.fields = fields_;
  taken.decimals = decimals_;
  if constexpr (std::is_same_v<T, double>) {
    taken.values = std::move(columns_);
  } else {
    for (Column<double>& column : columns_) {
      Column<float> singles(column.size());
      for (std::size_t i = 0; i < column.size(); ++i) {
        const auto value = static_cast<float>(column[i]);
        singles[i] = value == 0 ? 0.0f : value;  // a zero reads as +0, as the full conversion gives it
      }
      if (decimals_.empty()) Column<double>().swap(column);  // else the doubles carry the decimals
      taken.values.push_back(std::move(singles));
    }
    for (const SingleFix& fix : singleFixes_) taken.values[fix.column][fix.observation] = fix.value;
    if (!decimals_.empty()) taken.nearest = std::move(columns_);
  }
  columns_.clear();
  return taken;
}
template TableColumns<float> TableValues::take<float>(const FaultAdvice&);
template TableColumns<double> TableValues::take<double>(const FaultAdvice&);

bool IsName(std::string_view text) {
  const bool letter = std::any_of(text.begin(), text.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b >= 0x80;
  });
  if (!letter || text.starts_with('#')) return false;
  static constexpr std::string_view Markers[] = {"na",   "n/a",  "nan",  "-nan",     "+nan",      "null",
                                                 "none", "<na>", "inf",  "-inf",     "+inf",      "infinity",
                                                 "-infinity", "+infinity", "1.#ind", "-1.#ind", "1.#qnan", "-1.#qnan"};
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return std::find(std::begin(Markers), std::end(Markers), lower) == std::end(Markers);
}

TableReader::TableReader(std::string_view typedName, const ReadingRules& rules, const FaultAdvice& advice,
                         HeadingRule heading, bool checksum)
    : rules_(rules), source_(OpenInput(typedName, checksum)) {
  rules_.separatorAlone = rules_.backslashQuote = true;
  readPrologue(advice, heading);
}

TableReader::~TableReader() = default;

std::string TableReader::checksum() { return source_->checksum(); }

// Moves the bytes not yet parsed to the front of the buffer and reads more
// behind them, growing the buffer when one line fills it.
bool TableReader::fillWindow() {
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  if (eof_) return false;
  if (buffer_.empty()) {
    const std::uint64_t size = source_->size();
    buffer_.resize(size == 0 ? SmallestWindow : std::clamp<std::size_t>(size + 1, 65536, SmallestWindow));
  } else if (end_ == buffer_.size()) {
    buffer_.resize(buffer_.size() < SmallestWindow ? SmallestWindow : grownSize());
  }
  const std::size_t from = end_;
  while (end_ < buffer_.size()) {
    const std::size_t got = source_->read(buffer_.data() + end_, buffer_.size() - end_);
    if (got == 0) {
      eof_ = true;
      break;
    }
    end_ += got;
    bytesRead_ += got;
  }
  cleanNewBytes(from);
  return true;
}

// The size for a line that fills the buffer: up to its end, found by
// reading ahead (where the source can: a file opened by name) within half the
// buffer's size, and a little room after it; else half as much again.  So a
// long line costs about its own length, at most 1.5 times it, never the 2
// times of doubling.
std::size_t TableReader::grownSize() const {
  constexpr std::size_t Step = 64 * 1024;
  const std::size_t size = buffer_.size(), limit = size / 2;
  std::vector<char> ahead(Step);
  for (std::size_t seen = 0; seen < limit;) {
    const long got = source_->lookAhead(seen, ahead.data(), std::min(Step, limit - seen));
    if (got <= 0) break;
    const auto n = static_cast<std::size_t>(got);
    for (std::size_t i = 0; i < n; ++i)
      if (ahead[i] == '\n' || ahead[i] == '\r') return size + seen + i + 2 + Step;
    seen += n;
  }
  return size + limit;
}

// The text's size: the file's, or for compressed data judged by the ratio
// read so far; 0 when not known (a pipe).
std::uint64_t TableReader::textSizeEstimate() const {
  const std::uint64_t size = source_->size();
  const ByteSource::Progress at = source_->progress();
  if (size == 0 || at.fileBytes == at.textBytes || at.fileBytes == 0) return size;
  return static_cast<std::uint64_t>(static_cast<double>(size) * static_cast<double>(at.textBytes) /
                                    static_cast<double>(at.fileBytes));
}

// The bytes of the file that the first `textParsed` bytes of text came
// from: the same count but for compressed data, there in the ratio read so far.
std::uint64_t TableReader::sourceBytesParsed(std::uint64_t textParsed) const {
  const ByteSource::Progress at = source_->progress();
  if (at.fileBytes == at.textBytes || at.textBytes == 0) return textParsed;
  return static_cast<std::uint64_t>(static_cast<double>(textParsed) * static_cast<double>(at.fileBytes) /
                                    static_cast<double>(at.textBytes));
}

// The file's own rules for its bytes: a UTF-8 byte-order mark at the start is
// skipped and UTF-16 refused; nothing after a Ctrl-Z is read; NULs are
// dropped wherever they stand.
void TableReader::cleanNewBytes(std::size_t from) {
  char* const data = buffer_.data();
  if (!started_ && end_ > 0) {
    started_ = true;
    const auto at = [&](std::size_t i, unsigned char b) { return i < end_ && static_cast<unsigned char>(data[i]) == b; };
    if ((at(0, 0xFF) && at(1, 0xFE)) || (at(0, 0xFE) && at(1, 0xFF))) throw DataFileError(msg::Utf16File);
    if (at(0, 0xEF) && at(1, 0xBB) && at(2, 0xBF)) {
      std::memmove(data, data + 3, end_ - 3);
      end_ -= 3;
    }
  }
  if (const void* ctrlZ = std::memchr(data + from, 26, end_ - from)) {
    end_ = static_cast<std::size_t>(static_cast<const char*>(ctrlZ) - data);
    eof_ = true;
  }
  if (const void* nul = std::memchr(data + from, 0, end_ - from)) {
    char* const first = const_cast<char*>(static_cast<const char*>(nul));
    end_ = static_cast<std::size_t>(std::remove(first, data + end_, '\0') - data);
  }
}

// The end of the last whole line in the buffer within `limit` bytes: after a
// line feed, or after a carriage return whose next byte is known.  When no
// line ends within the limit, the end of the first line that does; at the
// file's end, its last line needs no line end.
std::size_t TableReader::completeLinesEnd(std::size_t limit) const {
  if (eof_ && end_ - begin_ <= limit) return end_;
  const std::size_t stop = end_ - begin_ <= limit ? end_ : begin_ + limit;
  const auto endsLine = [&](std::size_t p) {  // buffer_[p - 1] ends a line
    const char c = buffer_[p - 1];
    return c == '\n' || (c == '\r' && (p < end_ ? buffer_[p] != '\n' : eof_));
  };
  for (std::size_t p = stop; p > begin_; --p)
    if (endsLine(p)) return p;
  for (std::size_t p = stop + 1; p <= end_; ++p)
    if (endsLine(p)) return p;
  return eof_ ? end_ : begin_;
}

void TableReader::readPrologue(const FaultAdvice& advice, HeadingRule heading) {
  for (;;) {
    fillWindow();
    if (settlePrologue(completeLinesEnd(SIZE_MAX), advice, heading)) return;
  }
}

// Reads the whole lines from begin_ to `cut`.  The blank lines before the
// first row are passed over for good, and so is the heading once it is known;
// the first line with values is kept (begin_ stays on it) while its kind
// waits for the next line with values.  True once the first row is found, or
// the file is known to have none.
bool TableReader::settlePrologue(std::size_t cut, const FaultAdvice& advice, HeadingRule heading) {
  const bool final = eof_ && cut == end_;
  MemorySource in{buffer_.data() + begin_, buffer_.data() + cut};
  const auto passLine = [&] {
    begin_ = static_cast<std::size_t>(in.pos - buffer_.data());
    ++line_;
  };
  const auto firstRow = [&](const char* start, std::size_t line, std::size_t count) {
    fields_ = count;
    firstRowLine_ = line_ = line;
    begin_ = static_cast<std::size_t>(start - buffer_.data());
    // A long heading grew the buffer: it goes back to a window's size, so
    // that the heading's names and its bytes are never held twice for long.
    if (buffer_.size() > SmallestWindow && end_ - begin_ <= SmallestWindow) {
      std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
      end_ -= begin_;
      begin_ = 0;
      buffer_.resize(SmallestWindow);
    }
    return true;
  };
  NameList names;
  FirstLineKinds kinds;
  const char* firstStart = nullptr;
  std::size_t firstCount = 0;
  while (!headingTaken_ && firstStart == nullptr && in.pos < in.end) {
    const char* const start = in.pos;
    names.reserve(static_cast<std::size_t>(AfterLineEnd(in.pos, in.end) - in.pos));
    FirstLineSink sink{names, kinds};
    sink.restart();
    LineScan scan = ScanLine(in, rules_, sink);
    ConsumeLineEnd(in);
    if (scan.count == 0) {
      passLine();
      continue;
    }
    scan.fault.line = line_;
    if (scan.fault) scan.fault.raise(advice);
    if (heading == HeadingRule::Absent) return firstRow(start, line_, scan.count);
    if (heading == HeadingRule::Present || !kinds.anyNumber) {
      heading_ = std::move(names);
      headingTaken_ = true;
      passLine();
    } else {
      firstStart = start;
      firstCount = scan.count;
      if (kinds.anyOther) {
        MemorySource again{start, in.pos};
        NameBitsSink bits{kinds.name};
        ScanLine(again, rules_, bits);
      }
    }
  }
  if (!headingTaken_ && firstStart == nullptr) return final;
  // The next line with values: the first row after the heading, else the
  // line that tells whether the first line is a heading.
  const bool couldBeHeading = firstStart != nullptr && kinds.anyNumber && kinds.anyOther;
  const std::size_t firstLine = line_;
  std::size_t line = headingTaken_ ? line_ : line_ + 1;
  while (in.pos < in.end) {
    const char* const start = in.pos;
    NextLineSink sink{kinds};
    LineScan scan = ScanLine(in, rules_, sink);
    ConsumeLineEnd(in);
    if (scan.count == 0) {
      if (headingTaken_) passLine();
      ++line;
      continue;
    }
    // A fault of its layout is raised when it is the first row; as a later
    // row, the reading finds it.
    scan.fault.line = line;
    if (!headingTaken_ && sink.numberBelowName) {
      heading_ = std::move(names);
      headingTaken_ = true;
    }
    if (headingTaken_) {
      if (scan.fault) scan.fault.raise(advice);
      return firstRow(start, line, scan.count);
    }
    couldBeHeading_ = couldBeHeading;
    return firstRow(firstStart, firstLine, firstCount);
  }
  if (!final) return false;
  if (headingTaken_) return true;  // no row after the heading
  couldBeHeading_ = couldBeHeading;
  return firstRow(firstStart, firstLine, firstCount);
}

// A piece's texts numbered anew in file order: those first seen in it keep
// their order after the earlier pieces' texts.
void TableReader::JoinTexts(const Piece& piece, TableValues& result) {
  for (std::size_t k = 0; k < piece.textNames.size(); ++k) {
    std::vector<std::uint32_t> number(piece.textNames[k].size());
    for (std::size_t t = 0; t < number.size(); ++t) number[t] = result.textNames_[k].add(piece.textNames[k].names()[t]);
    for (const std::uint32_t t : piece.textOf[k])
      result.texts_[k].push_back(t == FirstSeenNames::None ? t : number[t]);
  }
}

TableValues TableReader::read(const ColumnRequest& request) {
  TableValues result;
  result.stopping_ = request.missing == MissingValues::Stop;
  result.fields_ = request.fields;
  std::sort(result.fields_.begin(), result.fields_.end());
  result.fields_.erase(std::unique(result.fields_.begin(), result.fields_.end()), result.fields_.end());
  const std::size_t slots = result.fields_.size();
  ERRSCOPE_EXPECTS(result.fields_.empty() || (result.fields_.front() >= 1 && result.fields_.back() <= fields_));
  std::vector<int> slotOf(result.fields_.empty() ? 0 : result.fields_.back(), -1);
  for (std::size_t k = 0; k < slots; ++k) slotOf[result.fields_[k] - 1] = static_cast<int>(k);
  result.columns_.assign(slots, {});
  if (request.decimals) result.decimals_.assign(slots, 0);
  for (const std::size_t field : request.textFields) ERRSCOPE_EXPECTS(field >= 1 && field <= fields_);
  result.texts_.resize(request.textFields.size());
  result.textNames_.resize(request.textFields.size());
  if (fields_ == 0) return result;
  result.lines_.skip(0, firstRowLine_ - 1);

  const std::size_t expected = request.expected != 0 ? request.expected : fields_;
  // The pieces run on the request's threads, or on a pool of the reader's own.
  std::optional<ThreadPool> ownPool;
  ParallelFor parallel = request.parallel;
  if (!parallel) {
    const unsigned asked = request.threads != 0 ? request.threads : UsableCores();
    if (asked > 1) parallel = ownPool.emplace(asked).executor();
  }
  const unsigned threads = parallel.width();
  const std::uint64_t textSize = textSizeEstimate();
  const std::size_t window = std::min<std::uint64_t>(
      textSize == 0 ? SIZE_MAX : textSize + 1,
      request.windowBytes != 0 ? request.windowBytes
                               : std::clamp<std::size_t>(threads * WindowPerThread, SmallestWindow, LargestWindow));
  const std::size_t smallestPiece = std::min(SmallestPiece, std::max<std::size_t>(window / threads, 1));
  if (buffer_.size() < window && !eof_) {
    buffer_.resize(window);
    fillWindow();
  }
  // The file's size, or nothing known (a pipe); in the file's own bytes.
  const auto total = [&]() -> std::uint64_t {
    const std::uint64_t size = source_->size();
    return size == 0 ? 0 : std::max(size, source_->progress().fileBytes);
  };
  std::uint64_t parsed = bytesRead_ - (end_ - begin_);
  std::size_t line = firstRowLine_;

  for (;;) {
    const std::size_t cut = completeLinesEnd(window);
    if (cut > begin_) {
      const char* const start = buffer_.data() + begin_;
      const char* const stop = buffer_.data() + cut;
      const auto bytes = static_cast<std::size_t>(stop - start);
      const std::size_t count = std::clamp<std::size_t>(bytes / smallestPiece, 1, threads);
      std::vector<Piece> pieces(count);
      const char* from = start;
      for (std::size_t k = 0; k < count; ++k) {
        const char* to = k + 1 == count ? stop : AfterLineEnd(std::max(from, start + bytes * (k + 1) / count), stop);
        pieces[k].begin = from;
        pieces[k].end = to;
        pieces[k].countOnly = static_cast<bool>(result.double_);
        if (request.decimals) pieces[k].decimals.assign(slots, 0);
        from = to;
      }
      // Each thread counts its piece's lines; then, once, the columns are
      // made long enough for every piece's lines and each piece is given
      // its place; then each thread parses its piece into that place.
      const std::size_t base = result.observations_;
      std::exception_ptr placing;
      const auto place = [&]() noexcept {
        try {
          std::size_t bound = base;
          for (Piece& piece : pieces) {
            piece.out.resize(slots);
            for (std::size_t c = 0; c < slots; ++c) piece.out[c] = nullptr;
            bound += piece.lineBound;
          }
          for (Column<double>& column : result.columns_) {
            if (column.capacity() < bound) {
              column.reserve(ColumnRoom(bound, column.capacity(), total(), sourceBytesParsed(parsed + bytes)));
            }
            column.resize(bound);
          }
          std::size_t at = base;
          for (Piece& piece : pieces) {
            for (std::size_t c = 0; c < slots; ++c) piece.out[c] = result.columns_[c].data() + at;
            at += piece.lineBound;
          }
        } catch (...) {
          placing = std::current_exception();
        }
      };
      // On the threads that could be started, down to this one alone.
      parallel.run(count, [&](std::size_t k) {
        try {
          if (!pieces[k].countOnly) pieces[k].countLines();
        } catch (...) {
          pieces[k].failure = std::current_exception();
        }
      });
      place();
      parallel.run(count, [&](std::size_t k) {
        Piece& piece = pieces[k];
        try {
          if (piece.countOnly)
            piece.countRows(rules_.comment);
          else if (!placing && !piece.failure)
            piece.parse(rules_, slotOf, slots, expected, request);
        } catch (...) {
          piece.failure = std::current_exception();
        }
      });
      if (placing) std::rethrow_exception(placing);
      // The join, in file order.  A piece whose lines were not all
      // observations leaves a gap before the next one's values, closed here.
      for (Piece& piece : pieces) {
        if (piece.failure) std::rethrow_exception(piece.failure);
        result.rows_ += piece.rows;
        if (!result.double_) {
          if (piece.stopSingle && !result.stopSingle_) {
            result.stopSingle_ = std::move(piece.stopSingle);
            result.stopSingle_.line += line;
          }
          if (piece.stopPrecise && !result.stopDouble_) {
            result.stopDouble_ = std::move(piece.stopPrecise);
            result.stopDouble_.line += line;
          }
          if (piece.single && !result.single_) {
            result.single_ = std::move(piece.single);
            result.single_.line += line;
          }
          if (piece.precise) {
            result.double_ = std::move(piece.precise);
            result.double_.line += line;
          }
          const std::size_t first = result.observations_;
          for (std::size_t c = 0; c < slots; ++c) {
            double* const to = result.columns_[c].data() + first;
            if (piece.out[c] != to) std::memmove(to, piece.out[c], piece.observations * sizeof(double));
          }
          for (const auto& [observation, skipped] : piece.skipped) result.lines_.skip(first + observation, skipped);
          for (const std::size_t left : piece.leftOut.firstLines)
            if (result.leftOut_.firstLines.size() < LeftOut::LinesKept) result.leftOut_.firstLines.push_back(line + left);
          result.leftOut_.count += piece.leftOut.count;
          for (const TableValues::SingleFix& fix : piece.fixes)
            result.singleFixes_.push_back({first + fix.observation, fix.column, fix.value});
          for (std::size_t c = 0; c < result.decimals_.size(); ++c)
            result.decimals_[c] = std::max(result.decimals_[c], piece.decimals[c]);
          JoinTexts(piece, result);
          result.observations_ = first + piece.observations;
        }
        line += piece.lines;
      }
      for (Column<double>& column : result.columns_) column.resize(result.observations_);
      parsed += bytes;
      begin_ = cut;
      if (request.progress) request.progress(sourceBytesParsed(parsed), total());
    }
    if (eof_ && begin_ == end_) break;
    fillWindow();
  }
  return result;
}

}  // namespace errscope
