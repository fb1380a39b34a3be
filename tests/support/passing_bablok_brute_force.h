#pragma once
// Passing–Bablok by listing every pair, written from the definition
// (Passing and Bablok 1983) independently of the kernel's slope selection
// and of its arithmetic: the reference that the selection must equal
// exactly.  Every value is an exact rational of integers (the stored values
// scaled to whole numbers by a common power of two, or the decimals written
// over their power of ten), every slope the exact
// quotient of its differences, ordered by cross-multiplication, the slope
// b that exact quotient (or the exact mean of two), every intercept
// y − b·x exact with that b, and each reported value that rational rounded
// to T by exact comparisons with the midpoints between neighbouring values
// of T.  The cusum test takes each point's side of the line exactly (on
// the line: neither side) and the points at the same exact position
// x + b·y as one step.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <vector>

#include <boost/math/distributions/normal.hpp>

namespace errscope::testing {

// A signed integer of up to 40 limbs of 32 bits (room for values near the
// top of double's range scaled to whole numbers and multiplied by small
// ones), schoolbook arithmetic.
class BigInt {
 public:
  BigInt() = default;
  explicit BigInt(std::int64_t v) {
    negative_ = v < 0;
    std::uint64_t m = v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
    while (m != 0) limb_[size_++] = static_cast<std::uint32_t>(m), m >>= 32;
  }
  // v·2^shift, which must be a whole number.
  static BigInt Scaled(double v, int shift) {
    int exponent = 0;
    const double fraction = std::frexp(std::fabs(v), &exponent);  // v = fraction·2^exponent
    const auto mantissa = static_cast<std::int64_t>(std::ldexp(fraction, 53));
    const int power = exponent - 53 + shift;
    BigInt r(v < 0 ? -mantissa : mantissa);
    if (power >= 0) return r.shifted(power);
    const std::int64_t unit = std::int64_t{1} << -power;  // only whole numbers are asked for
    if (-power >= 63 || mantissa % unit != 0) throw std::logic_error("BigInt::Scaled: not a whole number");
    return BigInt(v < 0 ? -(mantissa / unit) : mantissa / unit);
  }
  int sign() const { return size_ == 0 ? 0 : (negative_ ? -1 : 1); }
  BigInt negated() const {
    BigInt r = *this;
    r.negative_ = size_ != 0 && !negative_;
    return r;
  }
  BigInt shifted(int bits) const {
    BigInt r;
    r.negative_ = negative_;
    const int words = bits / 32, rest = bits % 32;
    for (int i = 0; i < size_; ++i) {
      const std::uint64_t v = static_cast<std::uint64_t>(limb_[i]) << rest;
      r.add(i + words, static_cast<std::uint32_t>(v));
      r.add(i + words + 1, static_cast<std::uint32_t>(v >> 32));
    }
    r.trim();
    return r;
  }
  friend BigInt operator*(const BigInt& a, const BigInt& b) {
    BigInt r;
    for (int i = 0; i < a.size_; ++i) {
      std::uint64_t carry = 0;
      for (int j = 0; j < b.size_; ++j) {
        const std::uint64_t t = static_cast<std::uint64_t>(a.limb_[i]) * b.limb_[j] + r.at(i + j) + carry;
        r.set(i + j, static_cast<std::uint32_t>(t));
        carry = t >> 32;
      }
      r.set(i + b.size_, static_cast<std::uint32_t>(carry));
    }
    r.negative_ = a.negative_ != b.negative_;
    r.trim();
    return r;
  }
  friend BigInt operator+(const BigInt& a, const BigInt& b) {
    if (a.negative_ == b.negative_) {
      BigInt r = AddMagnitudes(a, b);
      r.negative_ = a.negative_;
      r.trim();
      return r;
    }
    const int c = CompareMagnitudes(a, b);
    if (c == 0) return BigInt();
    BigInt r = c > 0 ? SubtractMagnitudes(a, b) : SubtractMagnitudes(b, a);
    r.negative_ = c > 0 ? a.negative_ : b.negative_;
    r.trim();
    return r;
  }
  friend BigInt operator-(const BigInt& a, const BigInt& b) { return a + b.negated(); }
  friend int Compare(const BigInt& a, const BigInt& b) {
    if (a.sign() != b.sign()) return a.sign() < b.sign() ? -1 : 1;
    const int c = CompareMagnitudes(a, b);
    return a.negative_ ? -c : c;
  }
  friend bool operator==(const BigInt& a, const BigInt& b) { return Compare(a, b) == 0; }
  // Near the value, for a first guess only.
  long double approximate() const {
    long double v = 0;
    for (int i = size_ - 1; i >= 0; --i) v = v * 4294967296.0L + limb_[i];
    return negative_ ? -v : v;
  }

 private:
  static constexpr int Limbs = 40;
  std::uint32_t at(int i) const { return i < size_ ? limb_[i] : 0; }
  void set(int i, std::uint32_t v) {
    if (i >= Limbs) {
      if (v != 0) throw std::overflow_error("BigInt: too large");
      return;
    }
    while (size_ <= i) limb_[size_++] = 0;
    limb_[i] = v;
  }
  void add(int i, std::uint32_t v) {
    for (std::uint64_t carry = v; carry != 0; ++i) {
      const std::uint64_t t = static_cast<std::uint64_t>(at(i)) + carry;
      set(i, static_cast<std::uint32_t>(t));
      carry = t >> 32;
    }
  }
  void trim() {
    while (size_ > 0 && limb_[size_ - 1] == 0) --size_;
    if (size_ == 0) negative_ = false;
  }
  static int CompareMagnitudes(const BigInt& a, const BigInt& b) {
    if (a.size_ != b.size_) return a.size_ < b.size_ ? -1 : 1;
    for (int i = a.size_ - 1; i >= 0; --i)
      if (a.limb_[i] != b.limb_[i]) return a.limb_[i] < b.limb_[i] ? -1 : 1;
    return 0;
  }
  static BigInt AddMagnitudes(const BigInt& a, const BigInt& b) {
    BigInt r;
    std::uint64_t carry = 0;
    for (int i = 0; i < std::max(a.size_, b.size_) || carry != 0; ++i) {
      const std::uint64_t t = static_cast<std::uint64_t>(a.at(i)) + b.at(i) + carry;
      r.set(i, static_cast<std::uint32_t>(t));
      carry = t >> 32;
    }
    return r;
  }
  static BigInt SubtractMagnitudes(const BigInt& a, const BigInt& b) {  // |a| ≥ |b|
    BigInt r;
    std::int64_t borrow = 0;
    for (int i = 0; i < a.size_; ++i) {
      std::int64_t t = static_cast<std::int64_t>(a.limb_[i]) - b.at(i) - borrow;
      borrow = t < 0;
      if (t < 0) t += std::int64_t{1} << 32;
      r.set(i, static_cast<std::uint32_t>(t));
    }
    return r;
  }

  bool negative_ = false;
  int size_ = 0;
  std::array<std::uint32_t, Limbs> limb_{};
};

// A rational num/den, den > 0.
struct Rational {
  BigInt num, den;
};

inline int Compare(const Rational& a, const Rational& b) { return Compare(a.num * b.den, b.num * a.den); }

// A value of T (or an extended value) as an exact rational.
inline Rational RationalOf(long double v) {
  int exponent = 0;
  const long double fraction = std::frexp(std::fabs(v), &exponent);
  const auto mantissa = static_cast<std::int64_t>(std::ldexp(fraction, 62));  // 64 bits rounded to 62: exact for
                                                                               // the midpoints of T asked for
  if (std::ldexp(static_cast<long double>(mantissa), exponent - 62) != std::fabs(v))
    throw std::logic_error("RationalOf: not exact");
  const BigInt m(v < 0 ? -mantissa : mantissa);
  const int power = exponent - 62;
  return power >= 0 ? Rational{m.shifted(power), BigInt(1)} : Rational{m, BigInt(1).shifted(-power)};
}

// Whether t's significand is even: t over the spacing of T below it.
template <typename T>
bool EvenSignificand(T t) {
  const long double a = std::fabs(static_cast<long double>(t));
  if (a == 0) return true;
  const long double spacing = a - std::nextafter(std::fabs(t), T{0});
  return std::fmod(a / spacing, 2.0L) == 0;
}

// The rational rounded to T, to nearest with ties to even: a guess moved
// until the value lies between the midpoints to its neighbours.
template <typename T>
T RoundRational(const Rational& r) {
  const T inf = std::numeric_limits<T>::infinity();
  if (r.num.sign() == 0) return 0;  // (the midpoints about 0 need more limbs than kept)
  T t = static_cast<T>(r.num.approximate() / r.den.approximate());
  for (;;) {
    const T up = std::nextafter(t, inf), down = std::nextafter(t, -inf);
    if (std::isinf(t) || std::isinf(up) || std::isinf(down)) throw std::overflow_error("RoundRational: beyond T");
    const int vsUpper = Compare(r, RationalOf((static_cast<long double>(t) + up) / 2));
    const int vsLower = Compare(r, RationalOf((static_cast<long double>(t) + down) / 2));
    if (vsUpper > 0 || (vsUpper == 0 && !EvenSignificand(t)))
      t = up;
    else if (vsLower < 0 || (vsLower == 0 && !EvenSignificand(t)))
      t = down;
    else
      return t;
  }
}

// The values as whole numbers: each times 2^shift, shift the least that
// makes every one whole.
template <typename T>
std::vector<BigInt> WholeNumbers(const std::vector<T>& values, int shift) {
  std::vector<BigInt> whole;
  for (const T v : values) whole.push_back(BigInt::Scaled(static_cast<double>(v), shift));
  return whole;
}

template <typename T>
int WholeShift(const std::vector<T>& x, const std::vector<T>& y) {
  int shift = 0;
  for (const std::vector<T>* values : {&x, &y})
    for (const T v : *values) {
      const auto d = static_cast<double>(v);
      if (d == 0) continue;
      int s = 0;
      while (std::ldexp(d, s) != std::trunc(std::ldexp(d, s))) ++s;
      shift = std::max(shift, s);
    }
  return shift;
}

// Points as exact whole numbers over one unit: x_i = X_i/unit, y_i = Y_i/unit.
struct WholePoints {
  std::vector<BigInt> x, y;
  BigInt unit;
};

// The stored values, over a power of two.
template <typename T>
WholePoints BinaryWholes(const std::vector<T>& x, const std::vector<T>& y) {
  const int shift = WholeShift(x, y);
  return {WholeNumbers(x, shift), WholeNumbers(y, shift), BigInt(1).shifted(shift)};
}

// Decimals written: whole numbers over 10^decimals.
inline WholePoints DecimalWholes(const std::vector<std::int64_t>& x, const std::vector<std::int64_t>& y,
                                 int decimals) {
  WholePoints p;
  for (const std::int64_t v : x) p.x.push_back(BigInt(v));
  for (const std::int64_t v : y) p.y.push_back(BigInt(v));
  p.unit = BigInt(1);
  for (int k = 0; k < decimals; ++k) p.unit = p.unit * BigInt(10);
  return p;
}

// The slope of a pair i < j (in the order given): dy/dx with dx > 0, or
// ±∞ (dx = 0) by the sign of dy.
struct ExactSlope {
  int infinite = 0;  // −1, 0 or +1
  BigInt dy, dx;
  std::size_t i = 0, j = 0;
};

inline bool SlopeLess(const ExactSlope& a, const ExactSlope& b) {
  if (a.infinite != b.infinite) return a.infinite < b.infinite;
  if (a.infinite != 0) return false;
  return Compare(a.dy * b.dx, b.dy * a.dx) < 0;
}

inline Rational ValueOf(const ExactSlope& s) { return {s.dy, s.dx}; }

// The observations in the order of (x, y): the pair i < j of equal x and
// different y in it has the slope +∞.
inline std::vector<std::size_t> OrderOfPoints(const WholePoints& p) {
  std::vector<std::size_t> order(p.x.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const int cx = Compare(p.x[a], p.x[b]);
    return cx < 0 || (cx == 0 && Compare(p.y[a], p.y[b]) < 0);
  });
  return order;
}

// Every slope of the observations i < j in the order of (x, y) but those of
// identical points, sorted (ties in any order).
inline std::vector<ExactSlope> AllSlopes(const WholePoints& p) {
  const std::vector<std::size_t> order = OrderOfPoints(p);
  std::vector<ExactSlope> slopes;
  for (std::size_t a = 0; a < p.x.size(); ++a)
    for (std::size_t b = a + 1; b < p.x.size(); ++b) {
      const std::size_t i = order[a], j = order[b];
      ExactSlope s;
      s.dy = p.y[j] - p.y[i];
      s.dx = p.x[j] - p.x[i];
      s.i = i;
      s.j = j;
      if (s.dx.sign() == 0) {
        if (s.dy.sign() == 0) continue;
        s.infinite = s.dy.sign();
      } else if (s.dx.sign() < 0) {
        s.dx = s.dx.negated();
        s.dy = s.dy.negated();
      }
      slopes.push_back(s);
    }
  std::vector<std::size_t> bySlope(slopes.size());
  std::iota(bySlope.begin(), bySlope.end(), std::size_t{0});
  std::sort(bySlope.begin(), bySlope.end(),
            [&](std::size_t a, std::size_t b) { return SlopeLess(slopes[a], slopes[b]); });
  std::vector<ExactSlope> sorted;
  for (const std::size_t k : bySlope) sorted.push_back(slopes[k]);
  return sorted;
}

template <typename T>
std::vector<ExactSlope> AllSlopes(const std::vector<T>& x, const std::vector<T>& y) {
  return AllSlopes(BinaryWholes(x, y));
}

// The finite slopes only, −1 included.
template <typename T>
std::vector<ExactSlope> AllFiniteSlopes(const std::vector<T>& x, const std::vector<T>& y) {
  std::vector<ExactSlope> all = AllSlopes(x, y);
  std::erase_if(all, [](const ExactSlope& s) { return s.infinite != 0; });
  return all;
}

template <typename T>
struct BruteForcePassingBablok {
  std::int64_t count = 0, belowMinusOne = 0, minusOnes = 0;
  bool defined = false, intervalsDefined = false;
  T slope = 0, intercept = 0, slopeLow = 0, slopeHigh = 0, interceptLow = 0, interceptHigh = 0;
  // The cusum test: points above and below the line, max |A·L − B·l| over
  // the steps, and H = that / √(l·L) / √(L + 1) in extended precision.
  std::int64_t above = 0, below = 0, cusumExtreme = 0;
  long double cusumStatistic = 0;
};

// The intercepts y − b·x at the exact slope b = num/den (den > 0), as the
// numerators N_i = Y_i·den − num·X_i over den·unit.
inline std::vector<BigInt> InterceptNumerators(const WholePoints& p, const Rational& b) {
  std::vector<BigInt> numerators;
  for (std::size_t i = 0; i < p.x.size(); ++i) numerators.push_back(p.y[i] * b.den - b.num * p.x[i]);
  return numerators;
}

// Twice the median intercept's numerator (N_m + N_m', or 2·N_m for odd n).
inline BigInt TwiceMedian(std::vector<BigInt> numerators) {
  std::sort(numerators.begin(), numerators.end(), [](const BigInt& u, const BigInt& v) { return Compare(u, v) < 0; });
  const std::size_t n = numerators.size();
  return n % 2 ? numerators[n / 2] + numerators[n / 2] : numerators[n / 2 - 1] + numerators[n / 2];
}

// median(y − b·x) rounded to T.
template <typename T>
T MedianInterceptOf(const WholePoints& p, const Rational& b) {
  const BigInt denominator = (b.den * p.unit).shifted(1);
  return RoundRational<T>({TwiceMedian(InterceptNumerators(p, b)), denominator});
}

// The cusum test along the line of slope b through the median intercept.
template <typename T>
void CusumOf(const WholePoints& p, const Rational& b, BruteForcePassingBablok<T>& r) {
  const std::vector<BigInt> numerators = InterceptNumerators(p, b);
  const BigInt twiceMedian = TwiceMedian(numerators);
  const std::size_t n = p.x.size();
  std::vector<int> side;
  std::vector<BigInt> position;  // (x + b·y)·den·unit
  for (std::size_t i = 0; i < n; ++i) {
    side.push_back(Compare(numerators[i] + numerators[i], twiceMedian));
    position.push_back(p.x[i] * b.den + b.num * p.y[i]);
  }
  r.above = std::count(side.begin(), side.end(), 1);
  r.below = std::count(side.begin(), side.end(), -1);
  if (r.above == 0 || r.below == 0) return;
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(),
            [&](std::size_t i, std::size_t j) { return Compare(position[i], position[j]) < 0; });
  std::int64_t a = 0, c = 0;
  for (std::size_t k = 0; k < order.size(); ++k) {
    a += side[order[k]] > 0;
    c += side[order[k]] < 0;
    if (k + 1 < order.size() && position[order[k]] == position[order[k + 1]]) continue;
    r.cusumExtreme = std::max<std::int64_t>(r.cusumExtreme, std::llabs(a * r.below - c * r.above));
  }
  r.cusumStatistic = static_cast<long double>(r.cusumExtreme) /
                     std::sqrt(static_cast<long double>(r.above) * static_cast<long double>(r.below)) /
                     std::sqrt(static_cast<long double>(r.below) + 1);
}

// Every estimate of whole points over their unit, each rounded to T.
template <typename T>
BruteForcePassingBablok<T> BruteForceOf(const WholePoints& p, double alpha) {
  BruteForcePassingBablok<T> r;
  std::vector<ExactSlope> s;
  for (ExactSlope& slope : AllSlopes(p)) {
    if (slope.infinite == 0 && slope.dy == slope.dx.negated()) {
      ++r.minusOnes;
      continue;
    }
    s.push_back(slope);
  }
  const auto N = static_cast<std::int64_t>(s.size());
  const auto K = static_cast<std::int64_t>(std::count_if(s.begin(), s.end(), [](const ExactSlope& v) {
    return v.infinite < 0 || (v.infinite == 0 && Compare(v.dy, v.dx.negated()) < 0);
  }));
  r.count = N;
  r.belowMinusOne = K;
  const auto at = [&](std::int64_t k) -> const ExactSlope& { return s[static_cast<std::size_t>(k - 1)]; };
  const auto ok = [&](std::int64_t k) { return k >= 1 && k <= N; };
  if (N == 0) return r;
  Rational b;
  if (N % 2) {
    if (!ok((N + 1) / 2 + K) || at((N + 1) / 2 + K).infinite != 0) return r;
    b = ValueOf(at((N + 1) / 2 + K));
  } else {
    if (!ok(N / 2 + K) || !ok(N / 2 + 1 + K)) return r;
    const ExactSlope &u = at(N / 2 + K), &v = at(N / 2 + 1 + K);
    if (u.infinite != 0 || v.infinite != 0) return r;
    b = {u.dy * v.dx + v.dy * u.dx, (u.dx * v.dx).shifted(1)};  // (u + v)/2
  }
  r.defined = true;
  r.slope = RoundRational<T>(b);
  r.intercept = MedianInterceptOf<T>(p, b);
  CusumOf(p, b, r);
  const double n = static_cast<double>(p.x.size());
  const double z =
      boost::math::quantile(boost::math::complement(boost::math::normal_distribution<double>(), alpha / 2));
  const long double C = z * std::sqrt(n * (n - 1) * (2 * n + 5) / 18);
  const auto M1 = static_cast<std::int64_t>(std::nearbyint((static_cast<long double>(N) - C) / 2));
  const std::int64_t M2 = N - M1 + 1;
  if (M1 < 1 || !ok(M1 + K) || !ok(M2 + K)) return r;
  if (at(M1 + K).infinite != 0 || at(M2 + K).infinite != 0) return r;
  r.intervalsDefined = true;
  r.slopeLow = RoundRational<T>(ValueOf(at(M1 + K)));
  r.slopeHigh = RoundRational<T>(ValueOf(at(M2 + K)));
  r.interceptLow = MedianInterceptOf<T>(p, ValueOf(at(M2 + K)));
  r.interceptHigh = MedianInterceptOf<T>(p, ValueOf(at(M1 + K)));
  return r;
}

// The stored values of T, exactly.
template <typename T>
BruteForcePassingBablok<T> BruteForce(const std::vector<T>& x, const std::vector<T>& y, double alpha) {
  return BruteForceOf<T>(BinaryWholes(x, y), alpha);
}

// The decimals written, whole numbers at the scale 10^decimals.
template <typename T>
BruteForcePassingBablok<T> BruteForceOfDecimals(const std::vector<std::int64_t>& x, const std::vector<std::int64_t>& y,
                                                int decimals, double alpha) {
  return BruteForceOf<T>(DecimalWholes(x, y, decimals), alpha);
}

}  // namespace errscope::testing
