#include "stats/exact_slope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "support/passing_bablok_brute_force.h"
#include "support/value_types.h"

namespace errscope {
namespace {

using namespace errscope::testing;

template <typename T>
class ExactSlopeTest : public ::testing::Test {};
TYPED_TEST_SUITE(ExactSlopeTest, ValueTypes, ValueTypeNames);

// The exact value of a slope of T-valued points, by the brute force's
// whole numbers.
template <typename T>
Rational ExactValue(const Slope& s) {
  const std::vector<T> x{T(s.from.x), T(s.to.x)}, y{T(s.from.y), T(s.to.y)};
  const int shift = WholeShift(x, y);
  return {BigInt::Scaled(s.to.y, shift) - BigInt::Scaled(s.from.y, shift),
          BigInt::Scaled(s.to.x, shift) - BigInt::Scaled(s.from.x, shift)};
}

// Points whose differences and cross products no extended number holds:
// coordinates of random size over 2^±40, random sign.
template <typename T>
SlopePoint WidePoint(std::mt19937_64& random) {
  std::uniform_real_distribution<double> unit(1, 2);
  std::uniform_int_distribution<int> exponent(-40, 40);
  const auto coordinate = [&] {
    const T v = T(std::ldexp(unit(random), exponent(random)));
    return static_cast<double>(random() % 2 ? v : -v);
  };
  return {coordinate(), coordinate()};
}

// Rounded once, to nearest with ties to even, against the brute force's
// rounding of the exact rational; and compared exactly.
TYPED_TEST(ExactSlopeTest, RoundsAndComparesAsTheExactRationals) {
  using T = TypeParam;
  std::mt19937_64 random(17);
  for (int trial = 0; trial < 3000; ++trial) {
    SCOPED_TRACE(trial);
    SlopePoint p[4];
    for (SlopePoint& q : p) q = WidePoint<T>(random);
    if (trial % 3 == 0) p[2] = p[0], p[3] = {p[1].x, p[1].y};  // equal slopes, exactly
    if (p[0].x == p[1].x || p[2].x == p[3].x) continue;
    const Slope a{p[0].x < p[1].x ? p[0] : p[1], p[0].x < p[1].x ? p[1] : p[0]};
    const Slope b{p[2].x < p[3].x ? p[2] : p[3], p[2].x < p[3].x ? p[3] : p[2]};
    const std::vector<T> xs{T(p[0].x), T(p[1].x), T(p[2].x), T(p[3].x)};
    const std::vector<T> ys{T(p[0].y), T(p[1].y), T(p[2].y), T(p[3].y)};
    const int shift = WholeShift(xs, ys);
    const auto value = [&](const Slope& s) {
      return Rational{BigInt::Scaled(s.to.y, shift) - BigInt::Scaled(s.from.y, shift),
                      BigInt::Scaled(s.to.x, shift) - BigInt::Scaled(s.from.x, shift)};
    };
    const Rational va = value(a), vb = value(b);
    EXPECT_EQ(CompareSlopes(a, b), Compare(va, vb));
    EXPECT_EQ(RoundSlope<T>(a), RoundRational<T>(va));
    const Rational mean{va.num * vb.den + vb.num * va.den, (va.den * vb.den).shifted(1)};
    EXPECT_EQ(RoundMeanOfSlopes<T>(a, b), RoundRational<T>(mean));
  }
}

// Values as instruments give them (tenths over 10..1000): differences that
// extended precision holds exactly, products that it does not.  Every third
// trial puts the points on y = x (every cross product exactly zero), every
// third on y = 3x − 0.7 rounded to T (cross products a few units in the
// last place of the products), the rest anywhere.
TYPED_TEST(ExactSlopeTest, CrossSignsOfGridPointsAsTheExactWholeNumbers) {
  using T = TypeParam;
  std::mt19937_64 random(29);
  std::uniform_int_distribution<int> tenths(100, 10000);
  const auto grid = [&] { return static_cast<double>(T(tenths(random) / 10.0)); };
  int zero = 0;
  for (int trial = 0; trial < 3000; ++trial) {
    SCOPED_TRACE(trial);
    SlopePoint p[4];
    for (SlopePoint& q : p) {
      q.x = grid();
      q.y = trial % 3 == 0 ? q.x : trial % 3 == 1 ? static_cast<double>(T(3 * q.x - 0.7)) : grid();
    }
    std::vector<T> xs, ys;
    for (const SlopePoint& q : p) xs.push_back(T(q.x)), ys.push_back(T(q.y));
    const int shift = WholeShift(xs, ys);
    const auto d = [&](double a, double b) { return BigInt::Scaled(a, shift) - BigInt::Scaled(b, shift); };
    const int expected = Compare(d(p[1].y, p[0].y) * d(p[3].x, p[2].x), d(p[3].y, p[2].y) * d(p[1].x, p[0].x));
    zero += expected == 0;
    EXPECT_EQ(CrossSign(p[0], p[1], p[2], p[3]), expected);
  }
  EXPECT_GT(zero, 1000);
}

// Slopes exactly halfway between two values of T round to the even one; a
// hair either side, to the nearer.  With p the precision of T and u = 2^(1−p)
// its unit in the last place at 1, the slope from (0, y0) to (2^p, y1) is
// 1 + (y1 − y0 − 2^p)/2^p: y1 = 2^p + 2, y0 = 1 puts it at 1 + u/2.
TYPED_TEST(ExactSlopeTest, HalfwayCasesRoundToEven) {
  using T = TypeParam;
  const int p = std::numeric_limits<T>::digits;
  const double big = std::ldexp(1.0, p), u = std::ldexp(1.0, 1 - p), hair = 0x1p-20;
  struct Case {
    double y0, y1, expected;
  };
  const Case cases[] = {
      {1, big + 2, 1},             // 1 + u/2: halfway, to the even 1
      {1, big + 4, 1 + 2 * u},     // 1 + 3u/2: halfway, to the even 1 + 2u
      {1 - hair, big + 2, 1 + u},  // a hair above 1 + u/2
      {1 + hair, big + 2, 1},      // a hair below
  };
  for (const Case& c : cases) {
    const Slope s{{0, c.y0}, {big, c.y1}};
    EXPECT_EQ(RoundSlope<T>(s), static_cast<T>(c.expected)) << c.y0;
    EXPECT_EQ(RoundRational<T>(ExactValue<T>(s)), static_cast<T>(c.expected)) << c.y0;
  }
  // Means landing halfway.
  const Slope one{{0, 0}, {1, 1}}, next{{0, 0}, {1, 1 + u}}, second{{0, 0}, {1, 1 + 2 * u}};
  EXPECT_EQ(RoundMeanOfSlopes<T>(one, next), T(1));
  EXPECT_EQ(RoundMeanOfSlopes<T>(next, second), static_cast<T>(1 + 2 * u));
}

// The mean of two nearly opposite slopes, −1/3 and 1/3 + 2^-60/9 (about):
// (2^60/(3·2^60 − 1) − 1/3)/2, some 5·10^-20, where the extended
// estimates of the two, 2^-66 off, leave nothing of the mean to estimate.
TYPED_TEST(ExactSlopeTest, MeanOfNearlyOppositeSlopes) {
  using T = TypeParam;
  const double big = std::ldexp(1.0, 60);
  const Slope falling{{0, 0}, {3, -1}}, rising{{1, 0}, {3 * big, big}};
  const std::vector<T> x{0, 3, 1, T(3 * big)}, y{0, -1, 0, T(big)};
  const int shift = WholeShift(x, y);
  const Rational a{BigInt::Scaled(-1, shift), BigInt::Scaled(3, shift)};
  const Rational b{BigInt::Scaled(big, shift), BigInt::Scaled(3 * big, shift) - BigInt::Scaled(1, shift)};
  const T expected = RoundRational<T>({a.num * b.den + b.num * a.den, (a.den * b.den).shifted(1)});
  EXPECT_GT(expected, 0);
  EXPECT_LT(expected, 1e-19);
  EXPECT_EQ(RoundMeanOfSlopes<T>(falling, rising), expected);
  EXPECT_EQ(RoundMeanOfSlopes<T>(rising, falling), expected);
}

TEST(ExactSlope, OverflowIsFatal) {
  const Slope steep{{0, 0}, {1e-30, 1e30}};
  EXPECT_THROW(RoundSlope<float>(steep), FatalError);
  EXPECT_EQ(RoundSlope<double>(steep), 1e60);
}

}  // namespace
}  // namespace errscope
