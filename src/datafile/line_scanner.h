#pragma once
// Splitting one line of a data file into values, by one set of rules for
// every reader.  Values are separated by blanks and tabs, by one separator
// (a comma, or a semicolon with decimal commas) with blanks around it or not,
// or by the line end; a separator with no value before it, or at the end of
// the line, stands for an empty value.  A value that begins with a double
// quote is what the quotes hold, separators and blanks included, a doubled
// quote standing for one; the quote must close on its line, and only a
// separator or the line end may follow it.  A semicolon outside quotes,
// where commas separate, is a fault of the line.
//
// The source gives the bytes: peek() (EndOfInput at the end; NULs skipped),
// advance(), run() (the bytes that stand in memory from here on, which may
// hold NULs and Ctrl-Zs only where the source reads them one at a time),
// skip(n) over bytes of the run, and runIsFinal() (nothing follows the run);
// advance() is called only after peek() gave a character.
// The sink takes the values: wants(index) says whether the value with that
// index (from 0) is needed, take(index, value) gets each one needed.
#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "datafile/value_rules.h"
#include "format/text_to_number.h"

namespace errscope {

struct LineScan {
  std::size_t length = 0;  // characters of the line, its end not counted
  std::size_t count = 0;   // values in the line (0: a blank line)
  Fault fault;             // the first fault of the line's layout (no line number yet)
};

template <typename Source, typename Sink>
class LineScanner {
 public:
  LineScanner(Source& in, const ReadingRules& rules, Sink& sink)
      : in_(in), classes_(ClassesOf(rules)), point_(rules.point()), sink_(sink) {}

  LineScan result() && { return std::move(scan_); }

  // Scans the next line up to its end, which is left unread.  The scanner
  // can be kept for every line of a source, which spares rebuilding its
  // state line by line.
  const LineScan& scan() {
    scan_.length = scan_.count = 0;
    scan_.fault.kind = Fault::Kind::None;
    bool afterSeparator = false;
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
      afterSeparator = in_.peek() != EndOfInput && classOf(in_.peek()) == ByteClass::Separator;
      if (afterSeparator) take();
    }
    return scan_;
  }

 private:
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
  void wholeValue(std::string_view text, bool quoted) {
    if (!sink_.wants(scan_.count)) return;
    if (IsPlainDecimal(text, point_)) {
      sink_.take(scan_.count, Value(ValueKind::Number, text, text, nullptr, point_));
      return;
    }
    NumberScanner number(point_);
    const ValueKind kind = KindOf(text, quoted, number);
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
    const bool closed = i < run.size() && run[i] == '"';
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
        }
        value.add(static_cast<char>(c));
      }
      value.hand(sink_, scan_.count, true);
      written.append(value.kept).push_back('"');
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

  // A value taken one character at a time: its first characters, whether it
  // holds a digit or a blank, and its number.
  struct SlowValue {
    SlowValue(char decimalMark, bool needed) : number(decimalMark), point(decimalMark), wanted(needed) {}
    void add(char c) {
      if (kept.size() < NameLength) kept.push_back(c);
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
  char point_;
  Sink& sink_;
  LineScan scan_;
};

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
  LineScanner<Source, Sink> scanner(in, rules, sink);
  scanner.scan();
  return std::move(scanner).result();
}

}  // namespace errscope
