#pragma once
// The command line reader's fast path: a line of plain values, read in one
// pass straight into the kept columns.  A line is plain when it is not a
// comment line and holds only values of ordinary bytes (no quote, no
// semicolon where commas separate), separated either all by blanks and tabs
// or all by one separator each (with blanks round it or not), with no empty
// value, as many values as the first row, and in each kept field a number
// that the slow path too would hand to std::from_chars: an optional minus,
// digits with at most one decimal mark, an optional exponent of E or e, an
// optional sign and digits, at most 40 characters, its value finite and no
// halfway point between two floats nor beyond the single range (which the
// slow path notes for single precision).  For such a line both paths give the
// same values, bit for bit; any other line is left to the slow path
// (line_scanner.h), whose every rule holds for it.
//
// Each kept value's digits are gathered into an integer and a power of ten
// as its text is scanned, and its double is made from them.  Asked for, the
// most places after the point of each kept field's values (digits after the
// decimal mark less the exponent) are kept as well: with the doubles they
// are the decimals written (stats/decimal_values.h), at no further scan of
// the text.
#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "datafile/value_rules.h"

namespace errscope {

class PlainLines {
 public:
  PlainLines(const ReadingRules& rules, const std::vector<int>& slotOf, std::size_t expected)
      : classes_(ClassesOf(rules)),
        point_(rules.point()),
        comment_(rules.comment),
        slotOf_(slotOf.data()),
        slotCount_(slotOf.size()),
        expected_(expected) {}

  struct Line {
    const char* next = nullptr;  // after the line's end; nullptr: not plain
    bool blank = false;          // no value at all
  };

  // The line from `p`: its kept values written to out[slot][at], and with
  // `decimals` each one's places after the point to decimals[slot] (what a
  // line that is not plain wrote is to be ignored, as its values are).
  Line read(const char* p, const char* end, double* const* out, std::size_t at, int* decimals = nullptr) const {
    if (p < end && *p == comment_ && comment_ != 0) return {};
    std::size_t index = 0;
    Delimiter delimiter = Delimiter::None;
    p = skipBlanks(p, end);
    if (p < end && classOf(*p) == ByteClass::Separator) return {};  // an empty first value
    while (p < end && classOf(*p) != ByteClass::LineEnd) {
      if (index < slotCount_ && slotOf_[index] >= 0) {
        const int slot = slotOf_[index];
        p = number(p, end, out[slot] + at, decimals != nullptr ? decimals + slot : nullptr);
        if (p == nullptr) return {};
      } else {
        while (p < end && classOf(*p) == ByteClass::Ordinary) ++p;
      }
      ++index;
      // What follows a value: blanks, a separator, the line's end.
      const char* const afterValue = p;
      p = skipBlanks(p, end);
      if (p == end || classOf(*p) == ByteClass::LineEnd) break;
      Delimiter here = Delimiter::Blanks;
      if (classOf(*p) == ByteClass::Separator) {
        here = Delimiter::Separator;
        p = skipBlanks(p + 1, end);
        if (p == end || classOf(*p) != ByteClass::Ordinary) return {};  // an empty value, or a quote
      } else if (p == afterValue || classOf(*p) != ByteClass::Ordinary) {
        return {};  // a quote, a semicolon
      }
      if (delimiter != Delimiter::None && delimiter != here) return {};  // split both ways
      delimiter = here;
    }
    if (index != 0 && index != expected_) return {};
    if (p < end) p += (*p == '\r' && p + 1 < end && p[1] == '\n') ? 2 : 1;
    return {p, index == 0};
  }

 private:
  enum class Delimiter { None, Blanks, Separator };

  ByteClass classOf(char c) const { return classes_[static_cast<unsigned char>(c)]; }
  const char* skipBlanks(const char* p, const char* end) const {
    while (p < end && classOf(*p) == ByteClass::Blank) ++p;
    return p;
  }
  static bool digit(char c) { return c >= '0' && c <= '9'; }

  // A kept value from `p`, written to `to` (its places after the point to
  // *decimals): the end of its text, or nullptr when it is no
  // plain number.  Its digits are gathered as they are scanned
  // into an integer m and a power of ten e; where m ≤ 2^53 and |e| ≤ 22 both
  // are doubles exactly and m × 10^e (m / 10^-e) is one correctly rounded
  // operation: the nearest double, as from_chars gives it (Clinger's fast
  // path: W. D. Clinger, "How to read floating point numbers accurately",
  // PLDI 1990).  Other numbers are read by std::from_chars.
  const char* number(const char* p, const char* end, double* to, int* decimals) const {
    constexpr std::ptrdiff_t Longest = 40;
    constexpr int MostDigits = 19;  // 19 digits always fit in 64 bits
    const char* const start = p;
    const bool negative = p < end && *p == '-';
    p += negative;
    std::uint64_t m = 0;
    int digits = 0, fraction = 0;
    const char* pointAt = nullptr;
    for (; p < end; ++p) {
      const unsigned d = static_cast<unsigned char>(*p) - unsigned{'0'};
      if (d < 10) {
        m = m * 10 + d;  // wraps beyond 19 digits, when from_chars reads the text
        ++digits;
        fraction += pointAt != nullptr;
        continue;
      }
      if (*p != point_ || pointAt != nullptr) break;
      pointAt = p;
    }
    if (digits == 0) return nullptr;
    int exponent = 0;
    if (p < end && (*p == 'e' || *p == 'E')) {
      ++p;
      const bool below = p < end && *p == '-';
      p += p < end && (*p == '-' || *p == '+');
      const char* const exponentDigits = p;
      for (; p < end && digit(*p); ++p) exponent = std::min(exponent * 10 + (*p - '0'), 100000);
      if (p == exponentDigits) return nullptr;
      if (below) exponent = -exponent;
    }
    if ((p < end && classOf(*p) == ByteClass::Ordinary) || p - start > Longest) return nullptr;
    const int e = exponent - fraction;
    double value;
    if (digits <= MostDigits && m <= (std::uint64_t{1} << 53) && e >= -22 && e <= 22) {
      const auto magnitude = static_cast<double>(m);
      value = e >= 0 ? magnitude * PowersOfTen[e] : magnitude / PowersOfTen[-e];
      if (negative) value = -value;
    } else if (!fromChars(start, p, pointAt, value)) {
      return nullptr;
    }
    // Zero's sign is dropped, as the full conversion drops it.
    if (value == 0) value = 0;
    if (LeftToSinglePrecisionRules(value)) return nullptr;
    *to = value;
    if (decimals != nullptr) *decimals = std::clamp(-e, 0, Value::MostDecimalPlaces);
    return p;
  }

  // A halfway point between two floats, or a value beyond the single range:
  // the slow path's, which notes them for single precision.  Inline for a
  // normal float's magnitude, as nearly every value has.
  static bool LeftToSinglePrecisionRules(double value) {
    const std::uint64_t magnitude = std::bit_cast<std::uint64_t>(value) & ~(std::uint64_t{1} << 63);
    constexpr std::uint64_t SmallestNormalFloat = 0x3810000000000000, LargestFloat = 0x47EFFFFFE0000000;
    if (magnitude >= SmallestNormalFloat && magnitude <= LargestFloat)
      return (magnitude & 0x1FFFFFFFu) == 0x10000000u;
    return IsSingleMidpoint(value) || std::abs(value) > std::numeric_limits<float>::max();
  }

  // The text [start, end) by std::from_chars, a decimal comma read as a
  // point: false when it is out of range.
  bool fromChars(const char* start, const char* end, const char* pointAt, double& value) const {
    std::from_chars_result read;
    if (point_ == '.' || pointAt == nullptr) {
      read = std::from_chars(start, end, value);
      return read.ec == std::errc{} && read.ptr == end;
    }
    char copy[48];
    std::copy(start, end, copy);
    copy[pointAt - start] = '.';
    read = std::from_chars(copy, copy + (end - start), value);
    return read.ec == std::errc{} && read.ptr == copy + (end - start);
  }

  static constexpr double PowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                           1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

  const ByteClasses& classes_;
  char point_, comment_;
  const int* slotOf_;
  std::size_t slotCount_, expected_;
};

}  // namespace errscope
