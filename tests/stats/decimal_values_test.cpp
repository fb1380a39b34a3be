// The decimals written as whole numbers: recovered from the doubles that
// strtod reads from their texts, found unheld where a value has more digits
// than the scale takes, and every quotient correctly rounded, against
// glibc's correctly rounded strtod and strtof of the same decimal and the
// brute force's exact rationals (support/passing_bablok_brute_force.h).
#include "stats/decimal_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/thread_pool.h"
#include "support/passing_bablok_brute_force.h"

namespace errscope {
namespace {

using testing::BigInt;
using testing::RoundRational;

// whole·10^-decimals as a text strtod and strtof read.
std::string DecimalText(std::int64_t whole, int decimals) {
  return std::to_string(whole) + "e-" + std::to_string(decimals);
}

TEST(DecimalValues, TheWholeNumbersOfTheValuesRead) {
  struct Case {
    const char* text;
    int decimals;
    double whole;
  };
  const Case cases[] = {
      {"0.1", 1, 1},          {"0.1", 3, 100},           {"-68.3", 1, -683},
      {"-0", 2, 0},           {"1e-22", 22, 1},          {"123456789012.345", 3, 123456789012345},
      {"1125899906842.623", 3, 1125899906842623},  // 2^50 − 1 at the scale
      {"7.25e3", 0, 7250},    {"0.000001", 6, 1},
  };
  for (const Case& c : cases) {
    const double value = std::strtod(c.text, nullptr);
    const double whole = ScaledWhole(value, PowerOfTen(c.decimals));
    EXPECT_EQ(whole, c.whole) << c.text;
    EXPECT_EQ(std::signbit(whole), c.whole < 0) << c.text;  // −0 reads as +0, the same measurement
    EXPECT_EQ(FirstUnscaled(std::vector<double>{value}, c.decimals), std::nullopt) << c.text;
  }
}

TEST(DecimalValues, TheFirstValueTheScaleDoesNotHold) {
  const auto read = [](std::vector<const char*> texts) {
    std::vector<double> values;
    for (const char* t : texts) values.push_back(std::strtod(t, nullptr));
    return values;
  };
  // More decimals than the scale; 2^50 as a whole number; a binary value's
  // seventeen digits; a value beyond every scale.
  EXPECT_EQ(FirstUnscaled(read({"1.5", "2.5", "0.15", "3.125"}), 1), 2u);
  EXPECT_EQ(FirstUnscaled(read({"1.5", "1125899906842.624"}), 3), 1u);
  EXPECT_EQ(FirstUnscaled(read({"0.001", "0.30000000000000004"}), 17), 1u);
  EXPECT_EQ(FirstUnscaled(read({"2", "1e300"}), 0), 1u);
  // The first of several, in parts on threads as on one.
  std::vector<double> many(300000, 12.5);
  many[200000] = many[250000] = 0.05;
  ThreadPool pool(4);
  EXPECT_EQ(FirstUnscaled(many, 1, pool.executor()), 200000u);
  EXPECT_EQ(FirstUnscaled(many, 2, pool.executor()), std::nullopt);
}

TEST(DecimalValues, QuotientsByAPowerOfTenRoundedOnce) {
  struct Case {
    std::int64_t whole;
    int decimals;
  };
  // Ordinary differences; the largest; and wholes whose double quotient is
  // a midpoint between two floats that the exact quotient is not (found by
  // an exact search in Python's fractions), where rounding the double again
  // gives the wrong float.
  const Case cases[] = {{2, 1},
                        {-33, 1},
                        {7, 22},
                        {(std::int64_t{1} << 53) - 1, 5},
                        {-(std::int64_t{1} << 53), 0},
                        {1071666758889478, 21},
                        {1099197252187878, 18},
                        {-1077207480193465, 20},
                        {2121417401212966, 20},
                        {1292348563671112, 15},
                        {1377154532633540, 22}};
  for (const Case& c : cases) {
    const std::string text = DecimalText(c.whole, c.decimals);
    const auto whole = static_cast<double>(c.whole);
    EXPECT_EQ(NearestOfScaled<double>(whole, c.decimals), std::strtod(text.c_str(), nullptr)) << text;
    EXPECT_EQ(NearestOfScaled<float>(whole, c.decimals), std::strtof(text.c_str(), nullptr)) << text;
  }
  // Those midpoint cases do go wrong when the double is rounded again.
  EXPECT_NE(static_cast<float>(1071666758889478 / 1e21), std::strtof("1071666758889478e-21", nullptr));
}

TEST(DecimalValues, PercentOfWholeNumbersRoundedOnce) {
  struct Case {
    std::int64_t standard, tested;
  };
  // Small ones; differences whose 100·(S − T) passes 2^53 (quotients of
  // 128-bit whole numbers); signs of every kind.
  const Case cases[] = {{3, 1},
                        {7, -7},
                        {-683, -759},
                        {1, 0},
                        {(std::int64_t{1} << 50) - 1, -((std::int64_t{1} << 50) - 3)},
                        {-(std::int64_t{1} << 49) - 7, (std::int64_t{1} << 49) + 1234567},
                        {3, (std::int64_t{1} << 50) - 1}};
  for (const Case& c : cases) {
    const BigInt numerator = BigInt(100) * (BigInt(c.standard) - BigInt(c.tested));
    const BigInt denominator(c.standard);
    const double expected = denominator.sign() > 0 ? RoundRational<double>({numerator, denominator})
                                                   : RoundRational<double>({numerator.negated(), denominator.negated()});
    EXPECT_EQ(PercentOfScaled(static_cast<double>(c.standard), static_cast<double>(c.tested)), expected)
        << c.standard << " " << c.tested;
  }
}

}  // namespace
}  // namespace errscope
