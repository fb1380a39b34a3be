#include "format/text_to_number.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <system_error>

namespace errscope {
namespace {

bool isIgnored(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Far beyond any power of ten a float or double can reach, and far from the
// limits of long long, so sums of two clamped values cannot overflow.
constexpr long long PowerLimit = 1'000'000'000'000LL;
long long clampPower(long long p) { return std::clamp(p, -PowerLimit, PowerLimit); }

// Walks the text, stepping over ignored characters after every accepted one.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) { skipIgnored(); }
  bool at(char wanted) const { return pos_ < text_.size() && upper(text_[pos_]) == wanted; }
  bool atDigit() const { return pos_ < text_.size() && isDigit(text_[pos_]); }
  char take() {
    const char c = text_[pos_++];
    skipIgnored();
    return c;
  }
  std::size_t position() const { return pos_; }

 private:
  void skipIgnored() {
    while (pos_ < text_.size() && isIgnored(text_[pos_])) ++pos_;
  }
  std::string_view text_;
  std::size_t pos_ = 0;
};

// The number as significant digits × 10^power (digits without leading or trailing zeros).
struct DecimalNumber {
  bool negative = false;
  bool hasDigits = false;
  std::string digits;
  long long power = 0;
};

void readMantissa(Scanner& in, DecimalNumber& number) {
  bool seenPoint = false;
  for (;;) {
    if (in.atDigit()) {
      const char c = in.take();
      number.hasDigits = true;
      if (!(c == '0' && number.digits.empty())) number.digits.push_back(c);
      if (seenPoint && number.power > -PowerLimit) --number.power;
    } else if (in.at('.') && !seenPoint) {
      in.take();
      seenPoint = true;
    } else {
      return;
    }
  }
}

// E or D, an optional sign and digits; no digits counts as exponent 0.
long long readExponent(Scanner& in) {
  if (!in.at('E') && !in.at('D')) return 0;
  in.take();
  bool negative = false;
  if (in.at('+') || in.at('-')) negative = in.take() == '-';
  long long exponent = 0;
  while (in.atDigit()) exponent = std::min(exponent * 10 + (in.take() - '0'), PowerLimit);
  return negative ? -exponent : exponent;
}

template <typename T>
Conversion roundToTarget(const DecimalNumber& number, std::size_t end) {
  Conversion result;
  result.end = end;
  result.hasDigits = true;
  if (number.digits.empty()) return result;

  // Beyond these powers of the leading digit the result is surely infinite or zero.
  const long long leading = number.power + static_cast<long long>(number.digits.size()) - 1;
  if (leading > 400) {
    result.overflow = true;
    return result;
  }
  if (leading < -400) return result;

  const std::string text = number.digits + 'E' + std::to_string(number.power);
  T magnitude = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  (void)ptr;
  // from_chars reports both an infinite and a zero result as out of range; the
  // power of the leading digit tells which one it was.
  if (ec == std::errc::result_out_of_range) {
    if (leading > 0) result.overflow = true;
    return result;
  }
  result.value = static_cast<double>(number.negative ? -magnitude : magnitude);
  return result;
}

}  // namespace

Conversion convertNumber(std::string_view text, Precision precision) {
  Scanner in(text);
  DecimalNumber number;
  if (in.at('+') || in.at('-')) number.negative = in.take() == '-';
  readMantissa(in, number);
  if (!number.hasDigits) return {};
  number.power = clampPower(number.power + readExponent(in));

  while (!number.digits.empty() && number.digits.back() == '0') {
    number.digits.pop_back();
    ++number.power;
  }
  Conversion result = precision == Precision::Single ? roundToTarget<float>(number, in.position())
                                                     : roundToTarget<double>(number, in.position());
  result.negative = number.negative;
  return result;
}

}  // namespace errscope
