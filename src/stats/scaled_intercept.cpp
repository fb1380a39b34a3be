#include "stats/scaled_intercept.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include <boost/multiprecision/cpp_int.hpp>

#include "core/contract.h"
#include "core/fatal_error.h"
#include "stats/rounded_quotient.h"

namespace errscope {
namespace {

using Whole = boost::multiprecision::cpp_int;

// Finite doubles as whole numbers times one power of two, 2^exponent: each
// is its significand shifted to the least exponent among them.
class CommonBinaryScale {
 public:
  explicit CommonBinaryScale(const std::vector<double>& values) {
    for (const double v : values) {
      ERRSCOPE_EXPECTS(std::isfinite(v));
      if (v != 0) exponent_ = std::min(exponent_, Parts(v).exponent);
    }
    if (exponent_ == INT_MAX) exponent_ = 0;
  }
  int exponent() const { return exponent_; }
  Whole of(double v) const {
    if (v == 0) return 0;
    const Significand s = Parts(v);
    Whole w = s.significand;
    w <<= static_cast<unsigned>(s.exponent - exponent_);
    return w;
  }

 private:
  struct Significand {
    std::int64_t significand;
    int exponent;  // v = significand · 2^exponent
  };
  static Significand Parts(double v) {
    int e = 0;
    const double fraction = std::frexp(v, &e);
    return {static_cast<std::int64_t>(std::ldexp(fraction, 53)), e - 53};
  }
  int exponent_ = INT_MAX;
};

// The slope as P/Q, Q > 0, in the scale's whole numbers.
struct SlopeRatio {
  Whole p, q;
};

SlopeRatio RatioOf(const Slope& s, const CommonBinaryScale& scale) {
  return {scale.of(s.to.y) - scale.of(s.from.y), scale.of(s.to.x) - scale.of(s.from.x)};
}

SlopeRatio RatioOf(const SlopeValue& b, const CommonBinaryScale& scale) {
  const SlopeRatio first = RatioOf(b.first(), scale);
  if (!b.isMean()) return first;
  const SlopeRatio second = RatioOf(b.second(), scale);
  return {first.p * second.q + second.p * first.q, 2 * first.q * second.q};
}

// (sum of y − b·x over `points`)/(count · 10^decimals) + (b − 1)·level
// rounded to T.
template <typename T>
T RoundInterceptOf(std::initializer_list<SlopePoint> points, const SlopeValue& b, int decimals, double level = 0) {
  const Slope &s = b.first(), &t = b.second();
  std::vector<double> coordinates = {s.from.x, s.from.y, s.to.x, s.to.y, t.from.x, t.from.y, t.to.x, t.to.y, level};
  for (const SlopePoint& p : points) coordinates.insert(coordinates.end(), {p.x, p.y});
  const CommonBinaryScale scale(coordinates);
  const SlopeRatio ratio = RatioOf(b, scale);
  ERRSCOPE_EXPECTS(ratio.q > 0);
  Whole x = 0, y = 0;
  for (const SlopePoint& p : points) x += scale.of(p.x), y += scale.of(p.y);
  Whole power = 1;
  for (int k = 0; k < decimals; ++k) power *= 10;
  // (Q·Σy − P·Σx + count·10^decimals·(P − Q)·X)·2^e / (count·Q·10^decimals).
  const auto count = static_cast<unsigned>(points.size());
  Whole numerator = ratio.q * y - ratio.p * x + count * power * (ratio.p - ratio.q) * scale.of(level);
  Whole denominator = ratio.q * count * power;
  if (scale.exponent() >= 0)
    numerator <<= static_cast<unsigned>(scale.exponent());
  else
    denominator <<= static_cast<unsigned>(-scale.exponent());
  const bool negative = numerator < 0;
  if (negative) numerator = -numerator;
  const T rounded = RoundedQuotient<T>(numerator, denominator, negative);
  if (std::isinf(rounded)) Fail(msg::Overflow);
  return rounded;
}

}  // namespace

template <typename T>
T RoundScaledIntercept(const SlopePoint& p, const SlopeValue& slope, int decimals) {
  return RoundInterceptOf<T>({p}, slope, decimals);
}

template <typename T>
T RoundScaledMeanOfIntercepts(const SlopePoint& p, const SlopePoint& q, const SlopeValue& slope, int decimals) {
  return RoundInterceptOf<T>({p, q}, slope, decimals);
}

template <typename T>
T RoundScaledBiasAt(const SlopePoint& p, const SlopeValue& slope, int decimals, double level) {
  return RoundInterceptOf<T>({p}, slope, decimals, level);
}

template <typename T>
T RoundScaledMeanBiasAt(const SlopePoint& p, const SlopePoint& q, const SlopeValue& slope, int decimals,
                        double level) {
  return RoundInterceptOf<T>({p, q}, slope, decimals, level);
}

template float RoundScaledBiasAt<float>(const SlopePoint&, const SlopeValue&, int, double);
template double RoundScaledBiasAt<double>(const SlopePoint&, const SlopeValue&, int, double);
template float RoundScaledMeanBiasAt<float>(const SlopePoint&, const SlopePoint&, const SlopeValue&, int, double);
template double RoundScaledMeanBiasAt<double>(const SlopePoint&, const SlopePoint&, const SlopeValue&, int, double);
template float RoundScaledIntercept<float>(const SlopePoint&, const SlopeValue&, int);
template double RoundScaledIntercept<double>(const SlopePoint&, const SlopeValue&, int);
template float RoundScaledMeanOfIntercepts<float>(const SlopePoint&, const SlopePoint&, const SlopeValue&, int);
template double RoundScaledMeanOfIntercepts<double>(const SlopePoint&, const SlopePoint&, const SlopeValue&, int);

}  // namespace errscope
