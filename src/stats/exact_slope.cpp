#include "stats/exact_slope.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <type_traits>
#include <utility>

#include "core/contract.h"
#include "core/fatal_error.h"

namespace errscope {
namespace {

// A value held exactly as a rounded part and the rest.
struct Pair {
  Ext high, low;
};

// a + b exactly (Knuth's TwoSum).
Pair TwoSum(Ext a, Ext b) {
  const Ext sum = a + b;
  const Ext bVirtual = sum - a;
  const Ext aVirtual = sum - bVirtual;
  return {sum, (a - aVirtual) + (b - bVirtual)};
}

// a − b exactly.
Pair TwoDiff(Ext a, Ext b) {
  const Ext difference = a - b;
  const Ext bVirtual = a - difference;
  const Ext aVirtual = difference + bVirtual;
  return {difference, (a - aVirtual) + (bVirtual - b)};
}

// a as two halves of 32 significant bits (Veltkamp's splitting).
Pair Split(Ext a) {
  constexpr Ext Splitter = 4294967297.0L;  // 2^32 + 1
  const Ext c = Splitter * a;
  const Ext big = c - a;
  const Ext high = c - big;
  return {high, a - high};
}

// a·b exactly (Dekker's product).
Pair TwoProduct(Ext a, Ext b) {
  const Ext product = a * b;
  const Pair sa = Split(a), sb = Split(b);
  const Ext error1 = product - sa.high * sb.high;
  const Ext error2 = error1 - sa.low * sb.high;
  const Ext error3 = error2 - sa.high * sb.low;
  return {product, sa.low * sb.low - error3};
}

// The sign of a sum of extended numbers, exactly: the terms are added one
// by one into a nonoverlapping expansion (Grow-Expansion with zero
// elimination), whose largest component carries the sign of the whole.
template <int Capacity>
class ExactSum {
 public:
  void add(Ext term) {
    ERRSCOPE_EXPECTS(length_ < Capacity);
    Ext q = term;
    int kept = 0;
    for (int i = 0; i < length_; ++i) {
      const Pair s = TwoSum(q, components_[i]);
      if (s.low != 0) components_[kept++] = s.low;
      q = s.high;
    }
    if (q != 0) components_[kept++] = q;
    length_ = kept;
  }
  void add(Pair p) { add(p.high), add(p.low); }
  void subtract(Pair p) { add(-p.high), add(-p.low); }
  // u·v for u, v exact as pairs: four exact products.
  void addProduct(Pair u, Pair v, Ext scale = 1) {
    for (const Ext a : {u.high, u.low})
      for (const Ext b : {v.high, v.low}) {
        const Pair p = TwoProduct(a, b);
        if (scale == 1) {
          add(p);
        } else {
          add(TwoProduct(scale, p.high));
          add(TwoProduct(scale, p.low));
        }
      }
  }
  int sign() const { return length_ == 0 ? 0 : (components_[length_ - 1] > 0 ? 1 : -1); }
  const Ext* data() const { return components_; }
  int size() const { return length_; }

 private:
  Ext components_[Capacity];
  int length_ = 0;
};

__extension__ typedef unsigned __int128 Wide;

// A finite number as sign, whole significand and power of two.
struct Factor {
  bool negative;
  std::uint64_t significand;
  int exponent;  // the value is ±significand · 2^exponent
};

Factor FactorOf(double v) {
  const auto bits = std::bit_cast<std::uint64_t>(v);
  const auto field = static_cast<int>((bits >> 52) & 0x7FF);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  if (field == 0) return {(bits >> 63) != 0, fraction, 1 - 1075};  // zero or subnormal
  return {(bits >> 63) != 0, fraction | (std::uint64_t{1} << 52), field - 1075};
}

// x86's 80-bit layout: the 64-bit significand (explicit leading bit) in
// the first eight bytes, then the sign and the 15-bit biased exponent.
Factor FactorOf(Ext v) {
  static_assert(std::numeric_limits<Ext>::digits == 64, "the x86 extended format");
  unsigned char bytes[sizeof(Ext)];
  std::memcpy(bytes, &v, sizeof bytes);
  std::uint64_t significand;
  std::uint16_t top;
  std::memcpy(&significand, bytes, sizeof significand);
  std::memcpy(&top, bytes + 8, sizeof top);
  const int field = top & 0x7FFF;
  return {(top & 0x8000) != 0, significand, std::max(field, 1) - 16383 - 63};
}

// A product of two finite numbers, exactly: the product of the significands
// in 128 bits, shifted up to its leading bit, so that products compare by
// exponent first.
struct Product {
  int sign;  // −1, 0 or +1
  Wide magnitude;
  int exponent;
};

Product ExactProduct(const Factor& a, const Factor& b) {
  if (a.significand == 0 || b.significand == 0) return {0, 0, 0};
  Product p{a.negative == b.negative ? 1 : -1, Wide{a.significand} * b.significand, a.exponent + b.exponent};
  const auto high = static_cast<std::uint64_t>(p.magnitude >> 64);
  const int shift = high != 0 ? std::countl_zero(high) : 64 + std::countl_zero(static_cast<std::uint64_t>(p.magnitude));
  p.magnitude <<= shift;
  p.exponent -= shift;
  return p;
}

// sign(l − r) for two exact products.
int CompareProducts(const Product& l, const Product& r) {
  if (l.sign != r.sign) return l.sign > r.sign ? 1 : -1;
  if (l.sign == 0) return 0;
  const int magnitude = l.exponent != r.exponent     ? (l.exponent > r.exponent ? 1 : -1)
                        : l.magnitude != r.magnitude ? (l.magnitude > r.magnitude ? 1 : -1)
                                                     : 0;
  return l.sign * magnitude;
}

// a − b when it is exact in double (its rounding error, by TwoDiff, zero).
bool ExactDoubleDifference(double a, double b, double& difference) {
  difference = a - b;
  const double bVirtual = a - difference;
  const double aVirtual = difference + bVirtual;
  return (a - aVirtual) + (bVirtual - b) == 0;
}

int ExactCrossSign(const SlopePoint& a0, const SlopePoint& a1, const SlopePoint& b0, const SlopePoint& b1) {
  // Differences exact in double, as values of like size mostly give: the
  // products of their significands in 128-bit whole numbers, in the
  // vector unit rather than the x87.
  double dya, dxa, dyb, dxb;
  if (ExactDoubleDifference(a1.y, a0.y, dya) && ExactDoubleDifference(a1.x, a0.x, dxa) &&
      ExactDoubleDifference(b1.y, b0.y, dyb) && ExactDoubleDifference(b1.x, b0.x, dxb))
    return CompareProducts(ExactProduct(FactorOf(dya), FactorOf(dxb)), ExactProduct(FactorOf(dyb), FactorOf(dxa)));
  const Pair ady = TwoDiff(a1.y, a0.y), adx = TwoDiff(a1.x, a0.x);
  const Pair bdy = TwoDiff(b1.y, b0.y), bdx = TwoDiff(b1.x, b0.x);
  if (ady.low == 0 && adx.low == 0 && bdy.low == 0 && bdx.low == 0)  // exact in extended precision
    return CompareProducts(ExactProduct(FactorOf(ady.high), FactorOf(bdx.high)),
                           ExactProduct(FactorOf(bdy.high), FactorOf(adx.high)));
  ExactSum<32> sum;
  sum.addProduct(ady, bdx);
  sum.addProduct({-bdy.high, -bdy.low}, adx);
  return sum.sign();
}

// Differences rounded to extended precision: the estimate of a slope.
Ext EstimateSlope(const Slope& s) { return (Ext{s.to.y} - s.from.y) / (Ext{s.to.x} - s.from.x); }

// The next value of T beyond r in the direction `up`, in extended precision;
// past the largest finite value, the power of two at which rounding to T
// overflows.
template <typename T>
Ext Neighbour(T r, bool up) {
  constexpr T Max = std::numeric_limits<T>::max();
  if (r == (up ? Max : -Max)) {
    const Ext below = std::nextafter(r, T{0});
    return Ext{r} + (Ext{r} - below);
  }
  return std::nextafter(r, up ? std::numeric_limits<T>::infinity() : -std::numeric_limits<T>::infinity());
}

template <typename T>
using Bits = std::conditional_t<std::is_same_v<T, float>, std::int32_t, std::int64_t>;

bool OddSignificand(float r) { return (std::bit_cast<std::uint32_t>(r) & 1) != 0; }
bool OddSignificand(double r) { return (std::bit_cast<std::uint64_t>(r) & 1) != 0; }

// The finite values of T numbered in their order (±0 as 0).
template <typename T>
std::int64_t Ordinal(T t) {
  const Bits<T> bits = std::bit_cast<Bits<T>>(t);
  return bits >= 0 ? bits : -static_cast<std::int64_t>(bits & std::numeric_limits<Bits<T>>::max());
}

template <typename T>
T FromOrdinal(std::int64_t o) {
  const T magnitude = std::bit_cast<T>(static_cast<Bits<T>>(o >= 0 ? o : -o));
  return o >= 0 ? magnitude : -magnitude;
}

// Whether the value (known by signAgainst(m) = sign(value − m)) rounds to r:
// it lies between the midpoints to r's neighbours, a midpoint itself going
// to the even one.
template <typename T, typename SignAgainst>
bool RoundsTo(T r, SignAgainst& signAgainst) {
  const int aboveUpper = signAgainst((Ext{r} + Neighbour(r, true)) / 2);
  if (aboveUpper > 0 || (aboveUpper == 0 && OddSignificand(r))) return false;
  const int aboveLower = signAgainst((Ext{r} + Neighbour(r, false)) / 2);
  return !(aboveLower < 0 || (aboveLower == 0 && OddSignificand(r)));
}

// The value correctly rounded to T.  The estimate's rounding is usually
// it; otherwise (a mean of nearly opposite slopes loses the estimate to
// cancellation) the values of T are searched by halving, with exact
// comparisons: the largest not above the value, or the next one.  The
// midpoints between neighbours of T are exact in extended precision.
template <typename T, typename SignAgainst>
T RoundExactly(Ext estimate, SignAgainst signAgainst) {
  constexpr T Max = std::numeric_limits<T>::max();
  const T guess = static_cast<T>(estimate);
  if (std::isfinite(guess) && RoundsTo(guess, signAgainst)) return guess;
  // Beyond the midpoint past ±Max (Max is odd) the value rounds to ±∞.
  if (signAgainst((Ext{Max} + Neighbour(Max, true)) / 2) >= 0 ||
      signAgainst((Ext{-Max} + Neighbour(-Max, false)) / 2) <= 0)
    Fail(msg::Overflow);
  if (signAgainst(-Max) < 0) return -Max;  // between −Max and the overflow midpoint
  std::int64_t lo = Ordinal(-Max), hi = Ordinal(Max) + 1;  // FromOrdinal(lo) ≤ value
  // The range spans nearly 2^64 ordinals: its width is unsigned.
  while (static_cast<std::uint64_t>(hi) - static_cast<std::uint64_t>(lo) > 1) {
    const auto middle =
        lo + static_cast<std::int64_t>((static_cast<std::uint64_t>(hi) - static_cast<std::uint64_t>(lo)) / 2);
    (signAgainst(FromOrdinal<T>(middle)) >= 0 ? lo : hi) = middle;
  }
  const T below = FromOrdinal<T>(lo);
  if (RoundsTo(below, signAgainst)) return below;
  ERRSCOPE_EXPECTS(below != Max);  // above Max the overflow test has failed
  return std::nextafter(below, std::numeric_limits<T>::infinity());
}

}  // namespace

int CrossSign(const SlopePoint& a0, const SlopePoint& a1, const SlopePoint& b0, const SlopePoint& b1) {
  // Each difference and product rounded once to extended precision (2^-64
  // relative each), and the final difference once more: the estimate lies
  // within 4·2^-64·(|left| + |right|) of the exact value; 2^-61 covers it.
  const Ext left = (Ext{a1.y} - a0.y) * (Ext{b1.x} - b0.x);
  const Ext right = (Ext{b1.y} - b0.y) * (Ext{a1.x} - a0.x);
  const Ext estimate = left - right;
  const Ext bound = (std::fabs(left) + std::fabs(right)) * 0x1p-61L;
  if (estimate > bound) return 1;
  if (estimate < -bound) return -1;
  return ExactCrossSign(a0, a1, b0, b1);
}

template <typename T>
T RoundSlope(const Slope& s) {
  const Pair dy = TwoDiff(s.to.y, s.from.y), dx = TwoDiff(s.to.x, s.from.x);
  // sign(dy/dx − m) = sign(dy − m·dx), dx > 0.
  return RoundExactly<T>(EstimateSlope(s), [&](Ext m) {
    ExactSum<8> sum;
    sum.add(dy);
    sum.subtract(TwoProduct(m, dx.high));
    sum.subtract(TwoProduct(m, dx.low));
    return sum.sign();
  });
}

template <typename T>
T RoundMeanOfSlopes(const Slope& s, const Slope& t) {
  const Pair a = TwoDiff(s.to.y, s.from.y), b = TwoDiff(s.to.x, s.from.x);
  const Pair c = TwoDiff(t.to.y, t.from.y), d = TwoDiff(t.to.x, t.from.x);
  // sign((a/b + c/d)/2 − m) = sign(a·d + c·b − 2m·b·d), b, d > 0.
  return RoundExactly<T>(EstimateSlope(s) / 2 + EstimateSlope(t) / 2, [&](Ext m) {
    ExactSum<32> sum;
    sum.addProduct(a, d);
    sum.addProduct(c, b);
    sum.addProduct(b, d, -2 * m);
    return sum.sign();
  });
}

namespace {

// The expansion of a weighted sum of coordinates w1·v1 + w2·v2 + w3·v3
// (weights ±1, ±2 or 0: every product exact) less an extended value.
struct Combination {
  Ext component[8];
  int length = 0;
};

Combination Combine(std::initializer_list<std::pair<Ext, double>> terms, Ext less = 0) {
  ExactSum<8> sum;
  for (const auto& [weight, value] : terms)
    if (weight != 0) sum.add(weight * value);
  if (less != 0) sum.add(-less);
  Combination c;
  c.length = sum.size();
  std::copy(sum.data(), sum.data() + sum.size(), c.component);
  return c;
}

// sign(Q·Y − P·X) for the slope b = P/Q, exactly: every product of
// components split into two by Dekker's product, the sum grown as one
// expansion.
int SignOfLinear(const SlopeValue& s, const Combination& y, const Combination& x) {
  ExactSum<2 * 16 * 8 * 2> sum;
  const SlopeValue::Terms &p = s.numerator(), &q = s.denominator();
  for (int i = 0; i < q.length; ++i)
    for (int j = 0; j < y.length; ++j) sum.add(TwoProduct(q.component[i], y.component[j]));
  for (int i = 0; i < p.length; ++i)
    for (int j = 0; j < x.length; ++j) sum.subtract(TwoProduct(p.component[i], x.component[j]));
  return sum.sign();
}

// The sign of an estimate when it lies beyond its error bound, else 0.
int SignBeyond(Ext estimate, Ext bound) { return estimate > bound ? 1 : estimate < -bound ? -1 : 0; }

// Q·Y − P·X estimated as Y − b·X with b the slope's estimate: within
// |X|·error + 2^-61·(|b·X| + |Y|) of (Q·Y − P·X)/Q, Y and X each a sum
// of up to three coordinates rounded by 2^-63 of their magnitudes.
int EstimatedSign(const SlopeValue& s, Ext y, Ext yMagnitude, Ext x, Ext xMagnitude) {
  const Ext b = s.estimate();
  return SignBeyond(y - b * x,
                    xMagnitude * s.error() + (std::fabs(b) * xMagnitude + yMagnitude) * 0x1p-60L);
}

SlopeValue::Terms TermsOf(const ExactSum<16>& sum, Ext scale = 1) {
  SlopeValue::Terms t;
  t.length = sum.size();
  for (int i = 0; i < t.length; ++i) t.component[i] = scale * sum.data()[i];
  return t;
}

}  // namespace

SlopeValue::SlopeValue(const Slope& s) : first_(s), second_(s) {
  estimate_ = EstimateSlope(s);
  error_ = std::fabs(estimate_) * 0x1p-61L;
  ExactSum<16> p, q;
  p.add(TwoDiff(s.to.y, s.from.y));
  q.add(TwoDiff(s.to.x, s.from.x));
  p_ = TermsOf(p);
  q_ = TermsOf(q);
}

SlopeValue::SlopeValue(const Slope& a, const Slope& b) : SlopeValue(b) {
  if (CompareSlopes(a, b) == 0) return;
  first_ = a;
  mean_ = true;
  const Ext ea = EstimateSlope(a), eb = EstimateSlope(b);
  estimate_ = ea / 2 + eb / 2;
  error_ = (std::fabs(ea) + std::fabs(eb)) * 0x1p-61L;
  const Pair dya = TwoDiff(a.to.y, a.from.y), dxa = TwoDiff(a.to.x, a.from.x);
  const Pair dyb = TwoDiff(b.to.y, b.from.y), dxb = TwoDiff(b.to.x, b.from.x);
  ExactSum<16> p, q;
  p.addProduct(dya, dxb);
  p.addProduct(dyb, dxa);
  q.addProduct(dxa, dxb);
  p_ = TermsOf(p);
  q_ = TermsOf(q, 2);  // doubling is exact
}

template <typename T>
T RoundSlope(const SlopeValue& s) {
  return s.isMean() ? RoundMeanOfSlopes<T>(s.first(), s.second()) : RoundSlope<T>(s.first());
}

int CompareIntercepts(const SlopePoint& a, const SlopePoint& b, const SlopeValue& slope) {
  if (!slope.isMean()) return CrossSign(b, a, slope.first().from, slope.first().to);
  const Ext dy = Ext{a.y} - b.y, dx = Ext{a.x} - b.x;
  if (const int sign = EstimatedSign(slope, dy, std::fabs(dy), dx, std::fabs(dx))) return sign;
  return SignOfLinear(slope, Combine({{1, a.y}, {-1, b.y}}), Combine({{1, a.x}, {-1, b.x}}));
}

int CompareToMeanIntercept(const SlopePoint& p, const SlopePoint& m0, const SlopePoint& m1, const SlopeValue& slope) {
  // sign(2c(p) − c(m0) − c(m1)).
  const Ext y = (2 * Ext{p.y} - m0.y) - m1.y, x = (2 * Ext{p.x} - m0.x) - m1.x;
  const Ext yMagnitude = 2 * std::fabs(Ext{p.y}) + std::fabs(m0.y) + std::fabs(m1.y);
  const Ext xMagnitude = 2 * std::fabs(Ext{p.x}) + std::fabs(m0.x) + std::fabs(m1.x);
  if (const int sign = EstimatedSign(slope, y, yMagnitude, x, xMagnitude)) return sign;
  return SignOfLinear(slope, Combine({{2, p.y}, {-1, m0.y}, {-1, m1.y}}),
                      Combine({{2, p.x}, {-1, m0.x}, {-1, m1.x}}));
}

int ComparePositions(const SlopePoint& a, const SlopePoint& b, const SlopeValue& slope) {
  // sign(Δx + b·Δy) = sign(Q·Δx − P·(−Δy)).
  const Ext dx = Ext{a.x} - b.x, dy = Ext{a.y} - b.y;
  if (const int sign = EstimatedSign(slope, dx, std::fabs(dx), -dy, std::fabs(dy))) return sign;
  return SignOfLinear(slope, Combine({{1, a.x}, {-1, b.x}}), Combine({{-1, a.y}, {1, b.y}}));
}

template <typename T>
T RoundIntercept(const SlopePoint& p, const SlopeValue& slope) {
  // sign(y − b·x − m) = sign(Q·(y − m) − P·x).
  const Combination x = Combine({{1, p.x}});
  return RoundExactly<T>(EstimateIntercept(p, slope.estimate()),
                         [&](Ext m) { return SignOfLinear(slope, Combine({{1, p.y}}, m), x); });
}

template <typename T>
T RoundMeanOfIntercepts(const SlopePoint& p, const SlopePoint& q, const SlopeValue& slope) {
  // sign((c(p) + c(q))/2 − m) = sign(Q·(y_p + y_q − 2m) − P·(x_p + x_q)), 2m exact.
  const Combination x = Combine({{1, p.x}, {1, q.x}});
  const Ext estimate = EstimateIntercept(p, slope.estimate()) / 2 + EstimateIntercept(q, slope.estimate()) / 2;
  return RoundExactly<T>(estimate,
                         [&](Ext m) { return SignOfLinear(slope, Combine({{1, p.y}, {1, q.y}}, 2 * m), x); });
}

template <typename T>
T RoundBiasAt(const SlopePoint& p, const SlopeValue& slope, double level) {
  // c(p) + (b − 1)·X = (y − X) − b·(x − X): sign(· − m) = sign(Q·(y − X − m) − P·(x − X)).
  const Combination x = Combine({{1, p.x}, {-1, level}});
  const Ext estimate = (Ext{p.y} - level) - slope.estimate() * (Ext{p.x} - level);
  return RoundExactly<T>(estimate,
                         [&](Ext m) { return SignOfLinear(slope, Combine({{1, p.y}, {-1, level}}, m), x); });
}

template <typename T>
T RoundMeanBiasAt(const SlopePoint& p, const SlopePoint& q, const SlopeValue& slope, double level) {
  // (c(p) + c(q))/2 + (b − 1)·X: sign(· − m) = sign(Q·(y_p + y_q − 2X − 2m) − P·(x_p + x_q − 2X)).
  const Combination x = Combine({{1, p.x}, {1, q.x}, {-2, level}});
  const Ext b = slope.estimate();
  const Ext estimate = ((Ext{p.y} - level) - b * (Ext{p.x} - level)) / 2 + ((Ext{q.y} - level) - b * (Ext{q.x} - level)) / 2;
  return RoundExactly<T>(
      estimate, [&](Ext m) { return SignOfLinear(slope, Combine({{1, p.y}, {1, q.y}, {-2, level}}, 2 * m), x); });
}

template float RoundSlope<float>(const Slope&);
template double RoundSlope<double>(const Slope&);
template float RoundMeanOfSlopes<float>(const Slope&, const Slope&);
template double RoundMeanOfSlopes<double>(const Slope&, const Slope&);
template float RoundSlope<float>(const SlopeValue&);
template double RoundSlope<double>(const SlopeValue&);
template float RoundIntercept<float>(const SlopePoint&, const SlopeValue&);
template double RoundIntercept<double>(const SlopePoint&, const SlopeValue&);
template float RoundMeanOfIntercepts<float>(const SlopePoint&, const SlopePoint&, const SlopeValue&);
template double RoundMeanOfIntercepts<double>(const SlopePoint&, const SlopePoint&, const SlopeValue&);
template float RoundBiasAt<float>(const SlopePoint&, const SlopeValue&, double);
template double RoundBiasAt<double>(const SlopePoint&, const SlopeValue&, double);
template float RoundMeanBiasAt<float>(const SlopePoint&, const SlopePoint&, const SlopeValue&, double);
template double RoundMeanBiasAt<double>(const SlopePoint&, const SlopePoint&, const SlopeValue&, double);

}  // namespace errscope
