#pragma once
// How one value of a data file is read, for the dialogue's streaming reader
// and the command line's reader of the whole file alike: what separates the
// values, what a value's text must be to be a number, and the faults that
// stop a reading, each named by its line and field.
#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "datafile/data_file_error.h"
#include "format/text_to_number.h"

namespace errscope {

// The layout of the values: by default blanks, tabs or one comma separate
// them and a point marks the decimals; with decimal commas (R's write.csv2,
// spreadsheets in most of Europe) a semicolon separates and a comma marks the
// decimals.
//
// The command line's reader adds three rules, as R's read.csv and pandas read
// such files (the dialogue keeps the rules above): a line that holds the
// separator outside quotes is split at it alone, so that blanks inside a
// value belong to it (`Sample ID,Method 1`); inside quotes `\"` stands for a
// quote, as R's write.table writes one; and lines that begin with the
// comment character are skipped.
struct ReadingRules {
  bool decimalComma = false;
  bool separatorAlone = false;  // a line holding the separator outside quotes is split at it alone
  bool backslashQuote = false;  // `\"` inside quotes is a quote
  char comment = 0;             // lines beginning with it hold no value; 0: none
  char separator() const { return decimalComma ? ';' : ','; }
  char point() const { return decimalComma ? ',' : '.'; }
};

// Texts the command line adds to two faults; the dialogue adds none.
struct FaultAdvice {
  std::string_view semicolon;    // after the semicolon fault, e.g. how to read such a file
  std::string_view singleRange;  // after a value beyond the single range
};

// What each byte is to the line scanner.  Stop marks the NUL and the Ctrl-Z,
// which a streaming source takes one at a time (skipped, or the end).
enum class ByteClass : std::uint8_t { Ordinary, Blank, Separator, LineEnd, Quote, Semicolon, Stop };
using ByteClasses = std::array<ByteClass, 256>;

constexpr ByteClasses ClassesWith(char separator, bool semicolonIsAFault) {
  ByteClasses classes{};
  classes.fill(ByteClass::Ordinary);
  classes[' '] = classes['\t'] = ByteClass::Blank;
  classes['\r'] = classes['\n'] = ByteClass::LineEnd;
  classes['"'] = ByteClass::Quote;
  classes[0] = classes[26] = ByteClass::Stop;
  classes[static_cast<unsigned char>(separator)] = ByteClass::Separator;
  if (semicolonIsAFault) classes[';'] = ByteClass::Semicolon;
  return classes;
}
inline constexpr ByteClasses PointClasses = ClassesWith(',', true);
inline constexpr ByteClasses CommaClasses = ClassesWith(';', false);
inline const ByteClasses& ClassesOf(const ReadingRules& rules) { return rules.decimalComma ? CommaClasses : PointClasses; }

inline constexpr int EndOfInput = -1;
inline constexpr std::size_t NameLength = 64;     // characters of a value kept (a heading's name)
inline constexpr std::size_t PreviewLength = 16;  // characters of a value shown in a message

// A value is a number when its whole text is one (an optional sign, digits
// with at most one decimal mark, an optional exponent); missing when it holds
// no digit at all (NA, -, an empty value); otherwise it is refused.
enum class ValueKind { Number, Missing, NotANumber };

// An optional minus, then digits with at most one decimal mark among them:
// the common form of a value, which std::from_chars reads directly.
inline bool IsPlainDecimal(std::string_view text, char point) {
  constexpr std::size_t Longest = 40;
  if (text.size() > Longest) return false;
  if (!text.empty() && text.front() == '-') text.remove_prefix(1);
  bool seenPoint = false, digit = false;
  for (const char c : text) {
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c == point && !seenPoint) {
      seenPoint = true;
    } else {
      return false;
    }
  }
  return digit;
}

inline bool HasDigit(std::string_view text) {
  for (const char c : text)
    if (c >= '0' && c <= '9') return true;
  return false;
}

template <typename T>
struct Converted {
  T value = 0;
  bool overflow = false;  // beyond T's range
};

// One value as the line scanner hands it to its sink: its kind, the start of
// its text, and its number correctly rounded to float or double.  A plain
// decimal that stood whole in the buffer is converted by std::from_chars,
// which rounds as the full conversion does; other texts were taken by the
// scanner character by character.  (Zero, whose sign the full conversion
// drops, and whatever from_chars declines go through the scanner too.)
class Value {
 public:
  Value(ValueKind kind, std::string_view text, std::string_view plain, const NumberScanner* scanned, char point)
      : kind_(kind), text_(text.substr(0, NameLength)), whole_(text), plain_(plain), scanned_(scanned), point_(point) {}

  ValueKind kind() const { return kind_; }
  std::string_view text() const { return text_; }
  // The whole text, which a sink that keeps texts (the groups) takes.
  std::string_view wholeText() const { return whole_; }

  // For a number: the places after the point its digits reach, the digits
  // after the decimal mark less the exponent, clamped to 0 … MostDecimalPlaces
  // (a whole number counts 0).
  static constexpr int MostDecimalPlaces = 100000;
  int decimalPlaces() const {
    long long places = 0;
    if (plain_.empty()) {
      places = scanned_->decimalPlaces();
    } else if (const std::size_t point = plain_.find(point_); point != std::string_view::npos) {
      places = static_cast<long long>(plain_.size() - point - 1);
    }
    return static_cast<int>(std::clamp<long long>(places, 0, MostDecimalPlaces));
  }

  template <typename T>
  Converted<T> as() const {
    constexpr Precision precision = std::is_same_v<T, float> ? Precision::Single : Precision::Double;
    if (plain_.empty()) return fromScanner<T>(*scanned_, precision);
    char copy[48];
    std::string_view digits = plain_;
    if (point_ != '.') {
      digits.copy(copy, digits.size());
      for (std::size_t i = 0; i < digits.size(); ++i)
        if (copy[i] == point_) copy[i] = '.';
      digits = std::string_view(copy, plain_.size());
    }
    T value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error == std::errc{} && end == digits.data() + digits.size() && value != 0) return {value, false};
    NumberScanner number(point_);
    for (const char c : plain_) number.take(c);
    return fromScanner<T>(number, precision);
  }

 private:
  template <typename T>
  static Converted<T> fromScanner(const NumberScanner& number, Precision precision) {
    const Conversion value = number.result(precision);
    return {static_cast<T>(value.value), value.overflow};
  }

  ValueKind kind_;
  std::string_view text_, whole_;
  std::string_view plain_;
  const NumberScanner* scanned_;
  char point_;
};

// The kind of a whole value text that is not a plain decimal.  A text that
// may hold blanks (a quoted value's content, a value split at separators
// alone) is a number only when it holds no blank or tab.  `scanned` is left
// holding the text's number.
ValueKind KindOf(std::string_view text, bool mayHoldBlanks, NumberScanner& scanned);

// A double read from a text is the nearest double; rounding it to float
// gives the float nearest the text unless it lies exactly halfway between two
// floats, where the text may lie on either side.  (Doubles are monotone in
// the text and every such midpoint is a double, so elsewhere the two
// roundings agree.)
bool IsSingleMidpoint(double value);

// What stops a reading: a fault of the line's layout, a line of the wrong
// length, or a value the reading needs that is not a number in range.
struct Fault {
  enum class Kind {
    None,
    UnclosedQuote,   // a double quote that is not closed on its line
    TextAfterQuote,  // more text right after a closing quote
    Semicolon,       // a ';' outside quotes where a comma separates
    WrongCount,      // `count` values, not `expected`
    NotANumber,      // digits with other text
    BeyondRange,     // beyond the range of `precision`
    Missing,         // no number at all
  };
  Kind kind = Kind::None;
  std::size_t line = 0;   // the file's line, from 1
  std::size_t field = 0;  // from 1
  std::size_t count = 0, expected = 0;
  Precision precision = Precision::Single;
  std::string text;  // the start of the value

  explicit operator bool() const { return kind != Kind::None; }
  std::string message(const FaultAdvice& advice = {}) const;
  [[noreturn]] void raise(const FaultAdvice& advice = {}) const { throw DataFileError(message(advice)); }
};

// The start of a value's text as a message shows it.
std::string Preview(std::string_view text);

}  // namespace errscope
