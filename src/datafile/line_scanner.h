#pragma once
// Splitting one line of a data file into values, by one set of rules for
// every reader.  Values are separated by blanks and tabs, by one separator
// (a comma, or a semicolon with decimal commas) with blanks around it or not,
// or by the line end; a separator with no value before it, or at the end of
// the line, stands for an empty value.  A value that begins with a double
// quote is what the quotes hold, separators and blanks included, a doubled
// quote standing for one; the quote must close on its line, and only a
// separator or the line end may follow it.  A semicolon outside quotes,
// where commas separate, is a fault of the line.  The command line's rules
// (ReadingRules) add comment lines, `\"` inside quotes, and lines split at
// their separators alone.
//
// The source gives the bytes: peek() (EndOfInput at the end; NULs skipped),
// advance(), run() (the bytes that stand in memory from here on, which may
// hold NULs and Ctrl-Zs only where the source reads them one at a time),
// skip(n) over bytes of the run, and runIsFinal() (nothing follows the run);
// advance() is called only after peek() gave a character.  A source that
// holds every line whole in its run, NULs and Ctrl-Zs removed, may also give
// stepBack(n), back over the last n bytes it gave: only such a source can
// split lines at their separators alone.
// The sink takes the values: wants(index) says whether the value with that
// index (from 0) is needed, take(index, value) gets each one needed, and
// (with a source that rewinds) restart() forgets a line's values taken so
// far, which are then taken again.
#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "datafile/value_rules.h"
#include "format/text_to_number.h"

namespace errscope {

template <typename Source>
concept RewindableSource = requires(Source& in, std::size_t n) { in.stepBack(n); };

struct LineScan {
  std::size_t length = 0;  // characters of the line, its end not counted
  std::size_t count = 0;   // values in the line (0: a blank line)
  bool splitAtBoth = false;  // split at blanks alone and at a separator
  Fault fault;             // the first fault of the line's layout (no line number yet)
};

// A line split at its separators outside quotes alone, for LineScanner:
// blanks and tabs around a value are dropped, those inside it kept.  Apart
// from the scanner, so that the scanner's state and its source stay in
// registers on the common path (where the compiler merged the two, a plain
// file was read a tenth slower); its values' numbers are read by the scanner
// of text-to-number, which rounds as std::from_chars does.
template <typename Sink>
class SeparatorSplit {
 public:
  // Splits the line at the start of `run`, up to its line end, its values
  // taken anew by `sink` (restarted first).
  [[gnu::noinline]] static LineScan Of(std::string_view run, const ReadingRules& rules, Sink& sink) {
    sink.restart();
    SeparatorSplit split(ClassesOf(rules), rules.point(), rules.separator(), rules.backslashQuote, sink);
    split.splitLine(run);
    return std::move(split.scan_);
  }

 private:
  SeparatorSplit(const ByteClasses& classes, char point, char separator, bool backslashQuote, Sink& sink)
      : classes_(classes), point_(point), separator_(separator), backslashQuote_(backslashQuote), sink_(sink) {}

  ByteClass classOf(char c) const { return classes_[static_cast<unsigned char>(c)]; }
  void lineFault(Fault::Kind kind, std::string_view text = {}) {
    if (scan_.fault) return;
    scan_.fault.kind = kind;
    scan_.fault.field = scan_.count + 1;
    scan_.fault.text = std::string(text.substr(0, NameLength));
  }

  void splitLine(std::string_view run) {
    std::size_t end = 0;
    while (end < run.size() && classOf(run[end]) != ByteClass::LineEnd) ++end;
    const std::string_view line = run.substr(0, end);
    std::size_t i = 0;
    for (;;) {
      while (i < line.size() && classOf(line[i]) == ByteClass::Blank) ++i;
      if (i < line.size() && line[i] == '"')
        i = quotedValue(line, i);
      else
        i = plainValue(line, i);
      ++scan_.count;
      if (i == line.size()) break;
      ++i;  // the separator
    }
    scan_.length = end;
  }

  void hand(std::string_view text) {
    if (!sink_.wants(scan_.count)) return;
    NumberScanner number(point_);
    const ValueKind kind = KindOf(text, true, number);
    sink_.take(scan_.count, Value(kind, text, {}, &number, point_));
  }

  // The value from `i` to the next separator; returns where it ends.
  std::size_t plainValue(std::string_view line, std::size_t i) {
    std::size_t end = i;
    bool semicolon = false;
    while (end < line.size() && line[end] != separator_) semicolon |= classOf(line[end++]) == ByteClass::Semicolon;
    std::size_t last = end;
    while (last > i && classOf(line[last - 1]) == ByteClass::Blank) --last;
    const std::string_view text = line.substr(i, last - i);
    if (semicolon) lineFault(Fault::Kind::Semicolon, text);
    hand(text);
    return end;
  }

  // The quoted value that begins at `i`, and what follows it up to the next
  // separator; returns where that ends.
  std::size_t quotedValue(std::string_view line, std::size_t i) {
    std::string content;
    bool closed = false;
    for (++i; i < line.size(); ++i) {
      if (backslashQuote_ && line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '"') {
        content += line[++i];
      } else if (line[i] == '"') {
        if (i + 1 < line.size() && line[i + 1] == '"') {
          content += line[++i];
        } else {
          closed = true;
          ++i;
          break;
        }
      } else {
        content += line[i];
      }
    }
    if (!closed) lineFault(Fault::Kind::UnclosedQuote);
    hand(content);
    // Only blanks may stand between the closing quote and the separator.
    std::string written = "\"" + content.substr(0, NameLength) + "\"";
    bool after = false, semicolon = false;
    for (; i < line.size() && line[i] != separator_; ++i) {
      const ByteClass k = classOf(line[i]);
      if (k == ByteClass::Blank) continue;
      after = true;
      semicolon |= k == ByteClass::Semicolon;
      if (written.size() < NameLength) written.push_back(line[i]);
    }
    if (semicolon) lineFault(Fault::Kind::Semicolon, written);
    if (after) lineFault(Fault::Kind::TextAfterQuote);
    return i;
  }

  const ByteClasses& classes_;
  char point_, separator_;
  bool backslashQuote_;
  Sink& sink_;
  LineScan scan_;
};

// SeparatorsAlone: the scanner notes a line split at blanks alone and at a
// separator (LineScan::splitAtBoth), for SplitAgainAtSeparators; a
// parameter of the type, so that a scanner without the rule compiles to the
// plain path alone.
template <typename Source, typename Sink, bool SeparatorsAlone = false>
class LineScanner {
 public:
  LineScanner(Source& in, const ReadingRules& rules, Sink& sink)
      : in_(in),
        classes_(ClassesOf(rules)),
        point_(rules.point()),
        comment_(rules.comment),
        backslashQuote_(rules.backslashQuote),
        sink_(sink) {
    static_assert(!SeparatorsAlone || RewindableSource<Source>);
  }

  LineScan result() && { return std::move(scan_); }

  // Scans the next line up to its end, which is left unread; a comment line
  // holds no value.  With SeparatorsAlone, a line left with splitAtBoth is
  // for the caller to split again (SplitAgainAtSeparators).  The scanner can
  // be kept for every line of a source, which spares rebuilding its state
  // line by line.
  const LineScan& scan() {
    restartLine();
    if (comment_ != 0 && in_.peek() == comment_) [[unlikely]] {
      skipToLineEnd();
      return scan_;
    }
    splitAtBlanksAndSeparators();
    return scan_;
  }

 private:
  void restartLine() {
    scan_.length = scan_.count = 0;
    if constexpr (SeparatorsAlone) scan_.splitAtBoth = false;
    scan_.fault.kind = Fault::Kind::None;
  }

  // Splits the line at blanks, tabs and separators; notes, where the rule of
  // separators alone applies, a line split both at a separator and at blanks
  // alone, which the rule would split otherwise.
  void splitAtBlanksAndSeparators() {
    bool afterSeparator = false;
    [[maybe_unused]] bool separated = false, blankSplit = false;
    for (;;) {
      skipBlanks();
      const int c = in_.peek();
      if (c == EndOfInput || classOf(c) == ByteClass::LineEnd) {
        if (afterSeparator) emptyValue();
        break;
      }
      if (c == '"')
        quotedValue();
      else
        plainValue();
      ++scan_.count;
      skipBlanks();
      const int next = in_.peek();
      afterSeparator = next != EndOfInput && classOf(next) == ByteClass::Separator;
      if (afterSeparator) {
        take();
        if constexpr (SeparatorsAlone) separated = true;
      } else if constexpr (SeparatorsAlone) {
        blankSplit |= next != EndOfInput && classOf(next) != ByteClass::LineEnd;
      }
    }
    if constexpr (SeparatorsAlone) scan_.splitAtBoth = separated && blankSplit;
  }


  void skipToLineEnd() {
    for (int c = in_.peek(); c != EndOfInput && classOf(c) != ByteClass::LineEnd; c = in_.peek()) take();
  }

  ByteClass classOf(int c) const { return classes_[static_cast<unsigned char>(c)]; }
  void take() {
    in_.advance();
    ++scan_.length;
  }
  void skipBlanks() {
    for (int c = in_.peek(); c != EndOfInput && classOf(c) == ByteClass::Blank; c = in_.peek()) take();
  }
  void lineFault(Fault::Kind kind, std::string_view text = {}) {
    if (scan_.fault) return;
    scan_.fault.kind = kind;
    scan_.fault.field = scan_.count + 1;
    scan_.fault.text = std::string(text.substr(0, NameLength));
  }

  void emptyValue() {
    if (!sink_.wants(scan_.count)) {
      ++scan_.count;
      return;
    }
    sink_.take(scan_.count, Value(ValueKind::Missing, {}, {}, nullptr, point_));
    ++scan_.count;
  }

  // Hands a whole value text to the sink.
  void wholeValue(std::string_view text, bool mayHoldBlanks) {
    if (!sink_.wants(scan_.count)) return;
    if (IsPlainDecimal(text, point_)) {
      sink_.take(scan_.count, Value(ValueKind::Number, text, text, nullptr, point_));
      return;
    }
    NumberScanner number(point_);
    const ValueKind kind = KindOf(text, mayHoldBlanks, number);
    sink_.take(scan_.count, Value(kind, text, {}, &number, point_));
  }

  // A value without quotes: up to the next blank, separator or line end.
  void plainValue() {
    const std::string_view run = in_.run();
    std::size_t i = 0;
    bool semicolon = false;
    for (; i < run.size(); ++i) {
      const ByteClass k = classOf(run[i]);
      if (k == ByteClass::Ordinary || k == ByteClass::Quote) continue;
      if (k != ByteClass::Semicolon) break;
      semicolon = true;
    }
    if (i < run.size() ? classOf(run[i]) != ByteClass::Stop : in_.runIsFinal()) {
      const std::string_view text = run.substr(0, i);
      if (semicolon) lineFault(Fault::Kind::Semicolon, text);
      wholeValue(text, false);
      in_.skip(i);
      scan_.length += i;
      return;
    }
    // Cut by the end of the buffer, a NUL or a Ctrl-Z: one character at a time.
    SlowValue value(point_, sink_.wants(scan_.count));
    for (int c = in_.peek(); c != EndOfInput; c = in_.peek()) {
      const ByteClass k = classOf(c);
      if (k != ByteClass::Ordinary && k != ByteClass::Quote && k != ByteClass::Semicolon) break;
      semicolon |= k == ByteClass::Semicolon;
      value.add(static_cast<char>(c));
      take();
    }
    if (semicolon) lineFault(Fault::Kind::Semicolon, value.kept);
    value.hand(sink_, scan_.count, false);
  }

  // A value in double quotes.
  void quotedValue() {
    take();  // the opening quote
    std::string written = "\"";  // the value's start as written, for a message
    const std::string_view run = in_.run();
    std::size_t i = 0;
    while (i < run.size() && classOf(run[i]) != ByteClass::Quote && classOf(run[i]) != ByteClass::LineEnd &&
           classOf(run[i]) != ByteClass::Stop)
      ++i;
    const bool closed = i < run.size() && run[i] == '"' && !(backslashQuote_ && i > 0 && run[i - 1] == '\\');
    const bool knownAfter = i + 1 < run.size() || (i + 1 == run.size() && in_.runIsFinal());
    if (closed && knownAfter && (i + 1 == run.size() || run[i + 1] != '"') &&
        (i + 1 == run.size() || classOf(run[i + 1]) != ByteClass::Stop)) {
      wholeValue(run.substr(0, i), true);
      written.append(run.substr(0, std::min(i, NameLength))).push_back('"');
      in_.skip(i + 1);
      scan_.length += i + 1;
    } else {
      // Doubled quotes, or the content cut by the end of the buffer, a NUL or
      // a Ctrl-Z: one character at a time.
      SlowValue value(point_, sink_.wants(scan_.count));
      for (;;) {
        const int c = in_.peek();
        if (c == EndOfInput || classOf(c) == ByteClass::LineEnd) {
          lineFault(Fault::Kind::UnclosedQuote);
          value.hand(sink_, scan_.count, true);
          return;
        }
        take();
        if (c == '"') {
          if (in_.peek() != '"') break;
          take();
        } else if (c == '\\' && backslashQuote_ && in_.peek() == '"') {
          take();
          value.add('"');
          continue;
        }
        value.add(static_cast<char>(c));
      }
      value.hand(sink_, scan_.count, true);
      written.append(std::string_view(value.kept).substr(0, NameLength)).push_back('"');
    }
    // Only a blank, a separator or the line end may follow the closing quote;
    // anything else up to the next one belongs to the faulty value.
    bool after = false, semicolon = false;
    for (int c = in_.peek(); c != EndOfInput; c = in_.peek()) {
      const ByteClass k = classOf(c);
      if (k == ByteClass::Blank || k == ByteClass::Separator || k == ByteClass::LineEnd) break;
      after = true;
      semicolon |= k == ByteClass::Semicolon;
      if (written.size() < NameLength) written.push_back(static_cast<char>(c));
      take();
    }
    if (semicolon) lineFault(Fault::Kind::Semicolon, written);
    if (after) lineFault(Fault::Kind::TextAfterQuote);
  }

  // A value taken one character at a time: its first characters (all of
  // them when the sink wants it), whether it holds a digit or a blank, and
  // its number.
  struct SlowValue {
    SlowValue(char decimalMark, bool needed) : number(decimalMark), point(decimalMark), wanted(needed) {}
    void add(char c) {
      if (wanted || kept.size() < NameLength) kept.push_back(c);
      if (!wanted) return;
      digit |= c >= '0' && c <= '9';
      blank |= c == ' ' || c == '\t';
      if (whole && !number.take(c)) whole = false;
    }
    template <typename S>
    void hand(S& sink, std::size_t index, bool quoted) {
      if (!wanted) return;
      ValueKind kind = ValueKind::Missing;
      if (digit) kind = whole && !(quoted && blank) ? ValueKind::Number : ValueKind::NotANumber;
      sink.take(index, Value(kind, kept, {}, &number, point));
    }
    NumberScanner number;
    std::string kept;
    char point;
    bool wanted;
    bool digit = false, blank = false, whole = true;
  };

  Source& in_;
  const ByteClasses& classes_;
  char point_, comment_;
  bool backslashQuote_;
  Sink& sink_;
  LineScan scan_;
};

// The line just scanned, which scan() left with splitAtBoth, split again at
// its separators alone, its values taken anew: the rule of separators alone.
// Kept out of LineScanner::scan, whose callers call it: merged into the
// common path, it cost the reading of a plain file a tenth of its speed.
template <RewindableSource Source, typename Sink>
LineScan SplitAgainAtSeparators(Source& in, const ReadingRules& rules, Sink& sink, const LineScan& scanned) {
  in.stepBack(scanned.length);
  LineScan again = SeparatorSplit<Sink>::Of(in.run(), rules, sink);
  in.skip(again.length);
  return again;
}

// Consumes one line end: a line feed, a carriage return, or both together.
// Returns whether there was one (the last line of a file needs none).
template <typename Source>
bool ConsumeLineEnd(Source& in) {
  const int c = in.peek();
  if (c != '\r' && c != '\n') return false;
  in.advance();
  if (c == '\r' && in.peek() == '\n') in.advance();
  return true;
}

template <typename Source, typename Sink>
LineScan ScanLine(Source& in, const ReadingRules& rules, Sink& sink) {
  if constexpr (RewindableSource<Source>) {
    if (rules.separatorAlone) {
      LineScanner<Source, Sink, true> scanner(in, rules, sink);
      const LineScan& scan = scanner.scan();
      if (scan.splitAtBoth) return SplitAgainAtSeparators(in, rules, sink, scan);
      return std::move(scanner).result();
    }
  }
  LineScanner<Source, Sink> scanner(in, rules, sink);
  scanner.scan();
  return std::move(scanner).result();
}

}  // namespace errscope
