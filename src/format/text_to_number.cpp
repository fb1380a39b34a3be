#include "format/text_to_number.h"

#include <algorithm>
#include <charconv>
#include <system_error>

namespace errscope {
namespace {

bool IsIgnored(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Far beyond any power of ten a float or double can reach, and far from the
// limits of long long, so sums of two clamped values cannot overflow.
constexpr long long PowerLimit = 1'000'000'000'000LL;
long long ClampPower(long long p) { return std::clamp(p, -PowerLimit, PowerLimit); }

// A double is correctly rounded from its first 768 significant digits and
// whether any later digit is not zero; 800 leave room to spare.
constexpr std::size_t KeptDigits = 800;

template <typename T>
Conversion RoundToTarget(std::string digits, long long power, bool droppedNonZero) {
  Conversion result;
  result.hasDigits = true;
  if (droppedNonZero) {
    // A 1 one place below the kept digits stands for the dropped ones: it
    // lies strictly between the kept value and the next one, as they do.
    digits += '1';
    --power;
  } else {
    while (!digits.empty() && digits.back() == '0') {
      digits.pop_back();
      ++power;
    }
  }
  if (digits.empty()) return result;

  // Beyond these powers of the leading digit the result is surely infinite or zero.
  const long long leading = power + static_cast<long long>(digits.size()) - 1;
  if (leading > 400) {
    result.overflow = true;
    return result;
  }
  if (leading < -400) return result;

  const std::string text = digits + 'E' + std::to_string(power);
  T magnitude = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  (void)ptr;
  // from_chars reports both an infinite and a zero result as out of range; the
  // power of the leading digit tells which one it was.
  if (ec == std::errc::result_out_of_range) {
    if (leading > 0) result.overflow = true;
    return result;
  }
  result.value = static_cast<double>(magnitude);
  return result;
}

}  // namespace

void NumberScanner::takeDigit(char c) {
  hasDigits_ = true;
  const bool significant = !(c == '0' && digits_.empty());
  if (significant && digits_.size() == KeptDigits) {
    // Beyond the kept digits: one before the point still moves the kept ones
    // up a place; one after it does not.
    if (c != '0') droppedNonZero_ = true;
    if (!seenPoint_ && power_ < PowerLimit) ++power_;
    if (seenPoint_ && droppedFraction_ < PowerLimit) ++droppedFraction_;
    return;
  }
  if (significant) digits_.push_back(c);
  if (seenPoint_ && power_ > -PowerLimit) --power_;
}

bool NumberScanner::take(char c) {
  if (state_ == State::Done) return false;
  if (IsIgnored(c)) return true;
  const char u = Upper(c);
  switch (state_) {
    case State::Start:
      state_ = State::Mantissa;
      if (u == '+' || u == '-') {
        negative_ = u == '-';
        return true;
      }
      return take(c);
    case State::Mantissa:
      if (IsDigit(u)) {
        takeDigit(u);
        return true;
      }
      if (u == point_ && !seenPoint_) {
        seenPoint_ = true;
        return true;
      }
      if ((u == 'E' || u == 'D') && hasDigits_) {
        state_ = State::ExponentStart;
        return true;
      }
      break;
    case State::ExponentStart:
      if (u == '+' || u == '-') {
        exponentNegative_ = u == '-';
        state_ = State::ExponentSign;
        return true;
      }
      [[fallthrough]];
    case State::ExponentSign:
    case State::ExponentDigits:
      if (IsDigit(u)) {
        exponent_ = std::min(exponent_ * 10 + (u - '0'), PowerLimit);
        state_ = State::ExponentDigits;
        return true;
      }
      break;
    case State::Done:
      break;
  }
  state_ = State::Done;
  return false;
}

Conversion NumberScanner::result(Precision precision) const {
  Conversion result;
  result.negative = negative_;
  if (!hasDigits_) return result;
  const long long power = ClampPower(power_ + (exponentNegative_ ? -exponent_ : exponent_));
  result = precision == Precision::Single ? RoundToTarget<float>(digits_, power, droppedNonZero_)
                                          : RoundToTarget<double>(digits_, power, droppedNonZero_);
  if (negative_ && result.value != 0) result.value = -result.value;  // "-0" reads as +0
  result.negative = negative_;
  return result;
}

Conversion ConvertNumber(std::string_view text, Precision precision) {
  NumberScanner scanner;
  std::size_t end = 0;
  while (end < text.size() && scanner.take(text[end])) ++end;
  Conversion result = scanner.result(precision);
  if (result.hasDigits) result.end = end;
  return result;
}

}  // namespace errscope
