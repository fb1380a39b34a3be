#include "stats/exact_slope.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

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

 private:
  Ext components_[Capacity];
  int length_ = 0;
};

int ExactCrossSign(const SlopePoint& a0, const SlopePoint& a1, const SlopePoint& b0, const SlopePoint& b1) {
  const Pair ady = TwoDiff(a1.y, a0.y), adx = TwoDiff(a1.x, a0.x);
  const Pair bdy = TwoDiff(b1.y, b0.y), bdx = TwoDiff(b1.x, b0.x);
  if (ady.low == 0 && adx.low == 0 && bdy.low == 0 && bdx.low == 0) {
    // Differences exact in extended precision (values of like size): two
    // exact products.
    const Pair left = TwoProduct(ady.high, bdx.high), right = TwoProduct(bdy.high, adx.high);
    if (left.high == right.high && left.low == right.low) return 0;
    ExactSum<4> sum;
    sum.add(left);
    sum.subtract(right);
    return sum.sign();
  }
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

template float RoundSlope<float>(const Slope&);
template double RoundSlope<double>(const Slope&);
template float RoundMeanOfSlopes<float>(const Slope&, const Slope&);
template double RoundMeanOfSlopes<double>(const Slope&, const Slope&);

}  // namespace errscope
