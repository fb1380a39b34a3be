#pragma once
// The data file as the command line reads it: once, by the reading rules of
// the dialogue (line_scanner.h) and the command line's own (a line holding a
// separator is split at its separators alone, `\"` inside quotes, comment
// lines; see ReadingRules), keeping only the fields asked for, each as one
// vector.  The file is read in windows of its bytes; each window is split at
// line ends into pieces that are parsed on several threads and joined in file
// order, so the values, the line numbers and the first fault are the same for
// every number of threads.
//
// Unlike the dialogue, only the fields kept must hold numbers: the others may
// hold text or nothing, and every row must still hold the first row's number
// of values.  A missing value (no number at all: NA, -, an empty value) in a
// kept field stops the reading, or leaves its observation out.
//
// The heading, unless the caller says whether there is one: the first line
// with values is a heading when none of its values is a number, and also when
// one of them is a name (a text that holds a letter and is no missing-value
// marker such as NA) in a field that holds a number on the next line with
// values (`Temp,1,2` over `20.5,10.2,10.5`).  A first line that holds other
// texts besides numbers (`sample,1,2` over `S01,10.2,10.5`) is read as data,
// and the reader says that it could have been a heading.
#include <sys/types.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/first_seen_names.h"
#include "core/growing_bytes.h"
#include "core/parallel_for.h"
#include "core/uninitialised_allocator.h"
#include "datafile/byte_source.h"
#include "datafile/value_rules.h"

namespace errscope {

// One field's values, by observation, left uninitialised as they are made
// room for, so that the threads parsing them are the first to touch them.
template <typename T>
using Column = std::vector<T, UninitialisedAllocator<T>>;

// The names of a heading line, in one text: each name followed by a NUL
// (which the reader never keeps from the file), and, made when a name is
// first asked for, the place of every 64th name.  A heading of one-letter
// names costs about its own length, not the 8 bytes a name that a place for
// every name would cost.
class NameList {
 public:
  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  std::string_view operator[](std::size_t i) const {
    if (places_.empty()) placeNames();
    const char* p = text_.data() + places_[i / PlaceEvery];
    for (std::size_t k = i % PlaceEvery; k > 0; --k) p += std::char_traits<char>::length(p) + 1;
    return p;
  }
  // Room for the names of a line of `bytes` bytes, so that adding them
  // never copies what is held.
  void reserve(std::size_t bytes) { text_.reserve(bytes + 1); }
  void add(std::string_view name) {
    text_ += name;
    text_ += '\0';
    ++count_;
    places_.clear();
  }
  // Empty again, keeping the room reserved (a line scanned anew).
  void restart() {
    text_.clear();
    places_.clear();
    count_ = 0;
  }
  void clear() {
    text_.clear();
    text_.shrink_to_fit();
    places_.clear();
    places_.shrink_to_fit();
    count_ = 0;
  }

 private:
  static constexpr std::size_t PlaceEvery = 64;
  void placeNames() const {
    places_.reserve(count_ / PlaceEvery + 1);
    std::size_t at = 0;
    for (std::size_t i = 0; i < count_; ++i) {
      if (i % PlaceEvery == 0) places_.push_back(at);
      at += std::char_traits<char>::length(text_.data() + at) + 1;
    }
  }
  std::string text_;
  mutable std::vector<std::size_t> places_;
  std::size_t count_ = 0;
};

// The file line of each observation (from 0), held as the number of lines
// that are no observation (blank lines, the heading, observations left out)
// before each observation where that number grows.
class LineMap {
 public:
  std::size_t lineOf(std::size_t observation) const;
  // `lines` lines that are no observation stand before observation `observation`.
  void skip(std::size_t observation, std::size_t lines);

 private:
  std::vector<std::pair<std::size_t, std::size_t>> skipped_;  // observation, lines skipped before it in all
};

// Observations left out for a missing value.
struct LeftOut {
  static constexpr std::size_t LinesKept = 10;
  std::size_t count = 0;
  std::vector<std::size_t> firstLines;  // the lines of the first LinesKept
};

// What a missing value does: stops the reading, leaves its row out, or (Keep)
// stands as a NaN, and a missing group as no group (FirstSeenNames::None),
// for the caller to stop at or leave out.
enum class MissingValues { Stop, Skip, Keep };

// Whether the file's first line with values is a heading: judged from it and
// the next line, or as the caller says.
enum class HeadingRule { Judged, Present, Absent };

// The first line's texts that make it a heading beside numbers: a text that
// holds a letter (or a byte beyond ASCII) and is not a missing-value marker
// (NA, NaN, N/A, NULL, None, Inf and the like, in any case, or a spreadsheet's
// error value, which begins with #).
bool IsName(std::string_view text);

struct ColumnRequest {
  std::vector<std::size_t> fields;  // 1-based; duplicates and any order allowed
  std::size_t expected = 0;         // values per row (the first row's count when 0)
  MissingValues missing = MissingValues::Stop;
  // The fields (1-based) whose texts are kept, numbered (the group field of
  // a grouped analysis, the subject field of repeated measures): in each,
  // every observation's text is numbered in the order first seen; the text
  // is kept as written, a number's too, and a missing one (empty, NA, N/A,
  // NaN, NULL or <NA> in any case) is a missing value.
  std::vector<std::size_t> textFields;
  unsigned threads = 0;             // 0: UsableCores(); used when `parallel` is empty
  ParallelFor parallel = {};        // the threads the pieces run on (empty: a pool of `threads`)
  std::size_t windowBytes = 0;      // bytes parsed at a time (0: 4 MiB a thread, 8 to 64 MiB)
  // Called from the reading thread after each window: bytes read, bytes of the
  // file (0: not known), in the file's own bytes.
  std::function<void(std::uint64_t, std::uint64_t)> progress;
  // Lines of plain values read by the fast path (plain_lines.h); false: every
  // line by the slow path, for the tests and the fuzzer that compare the two.
  bool plainLines = true;
  // Also each kept field's decimals written (TableColumns::decimals).
  bool decimals = false;
};

// The kept fields' values in T.
template <typename T>
struct TableColumns {
  std::vector<std::size_t> fields;  // 1-based, ascending, each once
  std::vector<Column<T>> values;    // values[k]: field fields[k], by observation
  const Column<T>& of(std::size_t field) const;
  // When asked for (ColumnRequest::decimals): the most places after the
  // point of each field's kept values (decimals[k]: the digits after the
  // decimal mark less the exponent, 0 for whole numbers, at most
  // Value::MostDecimalPlaces), which with the doubles nearest the values'
  // texts are the decimals written: the values themselves in double
  // precision, `nearest` in single.
  std::vector<int> decimals;
  std::vector<Column<double>> nearest;
};

// What a reading found, until its values are taken in the precision chosen.
// The values are read as double; a float taken from them is the float
// nearest the value's text, as the dialogue reads it.
class TableValues {
 public:
  // The lines read as rows (every line after the heading that is not blank),
  // whether kept, left out or faulty: the dialogue's row count.
  std::size_t rows() const { return rows_; }
  std::size_t observations() const { return observations_; }
  const LineMap& lines() const { return lines_; }
  const LeftOut& leftOut() const { return leftOut_; }
  // The first fault in file order when the values are taken in `precision`.
  const Fault& fault(Precision precision) const { return stopping_ ? stopFault(precision) : skipFault(precision); }
  // The first fault had the missing values been left out: none where
  // --missing skip would let the reading go on.
  const Fault& faultIfSkipping(Precision precision) const { return skipFault(precision); }

  // The values; the fault of T's precision, if any, is raised first.
  template <typename T>
  TableColumns<T> take(const FaultAdvice& advice = {});

  // Text field k of the request: each observation's number (with
  // MissingValues::Keep FirstSeenNames::None for a missing text), and the
  // texts by number.
  std::vector<std::uint32_t> takeTextNumbers(std::size_t k) { return std::move(texts_.at(k)); }
  std::vector<std::string> takeTexts(std::size_t k) { return std::move(textNames_.at(k)).take(); }

 private:
  friend class TableReader;
  struct SingleFix {
    std::size_t observation;
    std::size_t column;
    float value;
  };
  const Fault& skipFault(Precision precision) const { return precision == Precision::Single ? single_ : double_; }
  const Fault& stopFault(Precision precision) const {
    return precision == Precision::Single ? stopSingle_ : stopDouble_;
  }

  std::size_t rows_ = 0, observations_ = 0;
  LineMap lines_;
  LeftOut leftOut_;
  // The values are read with the missing values left out (single_, double_:
  // the first faults then); stopping_ says whether the caller asked for a
  // missing value to stop the reading, whose first faults are stopSingle_
  // and stopDouble_ (in file order never after the others).
  bool stopping_ = true;
  Fault single_, double_, stopSingle_, stopDouble_;
  std::vector<std::size_t> fields_;
  std::vector<Column<double>> columns_;
  std::vector<int> decimals_;  // by column, when asked for; else empty
  std::vector<SingleFix> singleFixes_;  // values halfway between two floats, rounded from their text
  std::vector<std::vector<std::uint32_t>> texts_;  // per text field, by observation
  std::vector<FirstSeenNames> textNames_;
};

class TableReader {
 public:
  // Opens the file (see OpenDataFile) and reads up to its first row: the
  // heading line, if any, and the number of values on the first row.  A fault
  // of the layout of either line is raised at once, with `advice`.  The command
  // line's rules of splitting and quotes apply whatever `rules` says.
  // With `checksum`, the SHA-256 of the file's bytes is computed as they are
  // read (checksum()).
  TableReader(std::string_view typedName, const ReadingRules& rules = {}, const FaultAdvice& advice = {},
              HeadingRule heading = HeadingRule::Judged, bool checksum = false);
  ~TableReader();
  TableReader(const TableReader&) = delete;
  TableReader& operator=(const TableReader&) = delete;

  // The heading's names (each its first 64 characters), or none.
  const NameList& heading() const { return heading_; }
  NameList takeHeading() { return std::move(heading_); }
  // The values on the first row (0: the file has no row), and its line.
  std::size_t fields() const { return fields_; }
  std::size_t firstRowLine() const { return firstRowLine_; }
  // The file's size when it was opened, in its own bytes (compressed ones for
  // compressed data); 0 when not known (a pipe).
  std::uint64_t sizeAtOpen() const { return source_->size(); }
  // The first row, when it was read as data though it could be a heading.
  bool firstRowCouldBeHeading() const { return couldBeHeading_; }

  // Reads every row from the first on.  Raises nothing: the faults are
  // taken with the values.
  TableValues read(const ColumnRequest& request);
  // The reading window's memory, once read() is done, for the caller's later
  // buffers: its pages were touched already, where fresh ones cost their
  // first touch.
  GrowingBytes takeWindow() { return std::move(buffer_); }

  // After read(), when asked for: the SHA-256 of every byte of the file, in
  // lower-case hexadecimal (the bytes after a Ctrl-Z, which the reading
  // never takes, are read for it alone).
  std::string checksum();

 private:
  struct Piece;
  static void JoinTexts(const Piece& piece, TableValues& result);
  void readPrologue(const FaultAdvice& advice, HeadingRule heading);
  bool settlePrologue(std::size_t cut, const FaultAdvice& advice, HeadingRule heading);
  bool fillWindow();
  std::size_t grownSize() const;
  std::size_t completeLinesEnd(std::size_t limit) const;
  void cleanNewBytes(std::size_t from);

  std::uint64_t sourceBytesParsed(std::uint64_t textParsed) const;
  std::uint64_t textSizeEstimate() const;

  ReadingRules rules_;
  std::unique_ptr<ByteSource> source_;
  std::uint64_t bytesRead_ = 0;  // of text
  GrowingBytes buffer_;
  std::size_t begin_ = 0, end_ = 0;  // the bytes not yet parsed
  bool eof_ = false;                 // no more bytes come (the file's end or a Ctrl-Z)
  bool started_ = false;             // the file's first bytes were read
  std::size_t line_ = 1;             // the line of the byte at begin_
  NameList heading_;
  bool headingTaken_ = false;  // the heading is read, the first row not yet
  std::size_t fields_ = 0, firstRowLine_ = 0;
  bool couldBeHeading_ = false;
};

}  // namespace errscope
