#include "stats/jackknife.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "stats/jackknife_passes.h"

namespace errscope {
namespace {

// The passes as written out: for each j the sums of the other values in
// index order, every step carried in extended precision and stored.
std::vector<SeriesSums> ReferencePassSums(const std::vector<float>& e) {
  std::vector<SeriesSums> passes(e.size());
  for (std::size_t j = 0; j < e.size(); ++j) {
    float s1 = 0, s2 = 0;
    for (std::size_t i = 0; i < e.size(); ++i) {
      if (i == j) continue;
      s1 = store(Ext{s1} + e[i]);
      s2 = store(Ext{s2} + Ext{e[i]} * e[i]);
    }
    passes[j] = {s1, s2};
  }
  return passes;
}

float ReferenceStdDev(const std::vector<float>& e, const std::vector<SeriesSums>& passes) {
  const auto stdDev = [](SeriesSums sums, Ext count) {
    const float q = store(sums.sumOfSquares - Ext{sums.sum} * sums.sum / count);
    return q < 0 ? 0.0f : store(std::sqrt(q / (count - 1)));
  };
  const Ext n = static_cast<Ext>(e.size());
  SeriesSums whole;
  for (float v : e) whole = {store(Ext{whole.sum} + v), store(Ext{whole.sumOfSquares} + Ext{v} * v)};
  const float s = stdDev(whole, n);
  float total = 0;
  for (const SeriesSums& pass : passes) total = store(Ext{total} + (n * s - (n - 1) * stdDev(pass, n - 1)));
  const float mean = store(total / n);
  return mean < 0 ? 0.0f : mean;
}

std::uint32_t Bits(float x) { return std::bit_cast<std::uint32_t>(x); }

// Empty when the sums agree bit for bit, else the first pass that differs.
std::string FirstDifference(const std::vector<SeriesSums>& expected, const std::vector<SeriesSums>& actual) {
  for (std::size_t j = 0; j < expected.size(); ++j) {
    if (Bits(expected[j].sum) == Bits(actual[j].sum) &&
        Bits(expected[j].sumOfSquares) == Bits(actual[j].sumOfSquares))
      continue;
    std::ostringstream text;
    text << std::hexfloat << "pass " << j + 1 << ": S1 " << actual[j].sum << ", S2 " << actual[j].sumOfSquares
         << "; literally " << expected[j].sum << ", " << expected[j].sumOfSquares;
    return text.str();
  }
  return {};
}

// Sorted exponential quantiles shifted to mean 0, a long right tail as of
// the errors of a model that overshoots now and then.
std::vector<float> SkewedSeries(int n) {
  std::vector<float> errors;
  for (int k = 0; k < n; ++k) errors.push_back(static_cast<float>(-8.0 * std::log1p(-(k + 0.5) / n) - 8.0));
  return errors;
}

std::vector<float> LognormalSeries(int n, unsigned seed) {
  std::mt19937 random(seed);
  std::lognormal_distribution<float> skewed(0.0f, 2.0f);
  std::vector<float> errors(static_cast<std::size_t>(n));
  for (float& e : errors) e = skewed(random) - 1.0f;
  std::sort(errors.begin(), errors.end());
  return errors;
}

std::vector<float> Repeated(std::size_t count, float value, std::vector<float> tail = {}) {
  std::vector<float> values(count, value);
  values.insert(values.end(), tail.begin(), tail.end());
  return values;
}

// ±(1 + (k + 60)/64)·2^k for k = −60, −57, …, 60, in no useful order.
std::vector<float> ManyExponents() {
  std::vector<float> values;
  for (int k = -60; k <= 60; k += 3)
    values.push_back(std::ldexp((k % 2 == 0 ? 1.0f : -1.0f) * (1 + static_cast<float>(k + 60) / 64), k));
  std::shuffle(values.begin(), values.end(), std::mt19937(3));
  return values;
}

struct Series {
  const char* name;
  std::vector<float> values;
  // The fused square steps without the guard give other bits: each of these
  // puts a square that is a midpoint between singles, or within 2^-64 of
  // one, on a sum of squares below 2^-40 of it.
  bool needsGuard = false;
};

const std::vector<Series>& AdversarialSeries() {
  static const std::vector<Series> table{
      {"ThreeValues", {1, 2, 10}},
      {"FourValues", {-1, 0.5f, 3, 7}},
      {"FiveValues", {-1, 0, 1, 2, 3}},
      {"AllEqual", Repeated(40, 0.1f)},
      {"OneOutlier", Repeated(50, 1.0f, Repeated(1, 1e6f, Repeated(49, 1.0f)))},
      {"ManyExponents", ManyExponents()},
      {"ZerosThenGrowing", Repeated(20, 0.0f, {1e-3f, 1e-3f, 5e3f, 7e9f, 1e18f})},
      {"NegativeZeros", {-0.0f, 0.0f, 1, -0.0f, 2, -0.0f}},
      // 1 + 2^-24 is a midpoint: the sums tie and go to the even neighbour.
      {"SumsTieAtMidpoints", {1, 0x1p-24f, 0x1p-24f, 0x1p-24f, 3 * 0x1p-24f, -1, 0x1p-24f}},
      // S2 = 0x1.f00004p-42, then 0x1.c2aee2p+0 squared.
      {"SquareAfterTinySum", {0x1.645642p-21f, 0x1.c2aee2p+0f, 1.5f}, true},
      // 4097² = 2^24 + 8193 is a midpoint; a tiny S2 pushes the fused step up.
      {"MidpointSquareAfterTiny", {5e-7f, 4097, -3, 2}, true},
      {"HugeMidpointSquareAfterTinyOnes", Repeated(10, 1e-9f, {4097 * 0x1p20f, 1, 2}), true},
      // The pass without the 1 holds only the tiny square when 4097 comes:
      // the guard's bound must not be the largest square before the step.
      {"LeftOutLargestSquare", {1, 5e-7f, 4097, 8, 9}, true},
      // Squares below the normal range: the shared-prefix passes take these whole.
      {"SubnormalSquares", {1e-20f, 3e-21f, 4097, 5, 1e-20f, 6}, true},
      {"Lanes7", LognormalSeries(7, 1)},
      {"Lanes8", LognormalSeries(8, 2)},
      {"Lanes9", LognormalSeries(9, 3)},
      {"Group31", LognormalSeries(31, 4)},
      {"Group32", LognormalSeries(32, 5)},
      {"Group33", LognormalSeries(33, 6)},
      {"TwoGroups65", LognormalSeries(65, 7)},
      {"Largest5460", SkewedSeries(5460)},
  };
  return table;
}

struct Method {
  const char* name;
  bool (*passSums)(std::span<const float>, std::span<SeriesSums>);
  JackknifeMethod method;
};

const Method Methods[] = {
    {"Literal", jackknife::LiteralPassSums, JackknifeMethod::Literal},
    {"SharedPrefix", jackknife::SharedPrefixPassSums, JackknifeMethod::SharedPrefix},
    {"Vector", [](std::span<const float> v, std::span<SeriesSums> out) { return jackknife::VectorPassSums(v, out); },
     JackknifeMethod::Vector},
};

TEST(Jackknife, EveryMethodGivesTheLiteralBitsOfEveryPass) {
  for (const Series& series : AdversarialSeries()) {
    const std::vector<SeriesSums> expected = ReferencePassSums(series.values);
    const float expectedStdDev = ReferenceStdDev(series.values, expected);
    for (const Method& method : Methods) {
      SCOPED_TRACE(std::string(series.name) + ", " + method.name);
      // The method's own passes, without Jackknife()'s literal repetition after an overflow.
      std::vector<SeriesSums> sums(series.values.size());
      ASSERT_TRUE(method.passSums(series.values, sums));
      EXPECT_EQ(FirstDifference(expected, sums), "");

      std::vector<int> progress;
      const JackknifeResult result = Jackknife(series.values, [&](int j) { progress.push_back(j); }, method.method);
      EXPECT_EQ(Bits(result.stdDev), Bits(expectedStdDev)) << result.stdDev << " literally " << expectedStdDev;
      ASSERT_EQ(progress.size(), series.values.size());
      for (std::size_t j = 0; j < progress.size(); ++j) ASSERT_EQ(progress[j], static_cast<int>(j + 1));
    }
  }
}

// Many short series of values with short significands (their squares are
// often midpoints) over wide exponent ranges, tiny and huge side by side.
TEST(Jackknife, FastMethodsGiveTheLiteralBitsOnRandomSeries) {
  std::mt19937 random(19);
  std::uniform_int_distribution<int> length(3, 80), exponent(-40, 40), digits(1, 24);
  for (int round = 0; round < 300; ++round) {
    std::vector<float> values(static_cast<std::size_t>(length(random)));
    for (float& v : values) {
      const int kept = digits(random);
      const auto significand = static_cast<float>(random() >> (32 - kept) | 1u << (kept - 1));
      v = std::ldexp(random() % 2 ? significand : -significand, exponent(random) - kept);
    }
    SCOPED_TRACE("round " + std::to_string(round));
    const std::vector<SeriesSums> expected = ReferencePassSums(values);
    for (const Method& method : Methods) {
      std::vector<SeriesSums> sums(values.size());
      ASSERT_TRUE(method.passSums(values, sums)) << method.name;
      ASSERT_EQ(FirstDifference(expected, sums), "") << method.name;
    }
  }
}

// Without the guard the fused square steps change the bits of the series
// built for it, so these rows do test the guard.
TEST(Jackknife, VectorPassesWithoutTheGuardDifferWhereItIsNeeded) {
  if (!jackknife::VectorPassesSupported()) GTEST_SKIP() << "no AVX2 and FMA on this processor";
  for (const Series& series : AdversarialSeries()) {
    if (!series.needsGuard) continue;
    SCOPED_TRACE(series.name);
    std::vector<SeriesSums> sums(series.values.size());
    ASSERT_TRUE(jackknife::VectorPassSums(series.values, sums, jackknife::SquareGuard::Off));
    EXPECT_NE(FirstDifference(ReferencePassSums(series.values), sums), "");
  }
}

TEST(Jackknife, GuardedStepsAndTinyValues) {
  // The two 1s have fewer than two squares before them.  (2^20)² = 2^40 is
  // 2^40 times 1, the second largest square before it (the largest, 9, is
  // left out by one pass); (2^21)² = 2^42 is below 2^39 times 9; 0 is never
  // guarded.
  const std::vector<float> values{1, 1, 3, 0x1p20f, 0, 0x1p-10f, 0x1p21f};
  EXPECT_EQ(jackknife::GuardedSquareSteps(values), (std::vector<std::size_t>{0, 1, 3}));
  EXPECT_FALSE(jackknife::HasTinyValue(values));
  EXPECT_TRUE(jackknife::HasTinyValue(std::vector<float>{1, -0x1p-64f}));
  EXPECT_FALSE(jackknife::HasTinyValue(std::vector<float>{1, -0x1p-63f, 0}));
}

struct Outcome {
  std::optional<JackknifeResult> result;
  std::string failure;  // message and location of the fatal error
  std::vector<int> progress;
};

Outcome RunJackknife(const std::vector<float>& values, JackknifeMethod method) {
  Outcome outcome;
  try {
    outcome.result = Jackknife(values, [&](int j) { outcome.progress.push_back(j); }, method);
  } catch (const FatalError& error) {
    outcome.failure = std::string(error.message()) + error.locationText();
  }
  return outcome;
}

// Sums beyond the single range end the program with "Overflow" from the same
// operation, after the same progress, whichever method runs the passes.
TEST(Jackknife, OverflowFailsAsTheLiteralPassesDo) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    const char* name;
    std::vector<float> values;
  } cases[] = {
      {"SquareBeyondRange", {1, 2e19f, 3}},
      {"SquaresSumBeyondRange", {1.3e19f, 1.3e19f, 1.3e19f, 1}},
      {"Infinity", {1, inf, 3}},
      {"NotANumber", {1, 2, nan, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome literal = RunJackknife(c.values, JackknifeMethod::Literal);
    ASSERT_NE(literal.failure.find("Overflow"), std::string::npos);
    for (const Method& method : Methods) {
      const Outcome outcome = RunJackknife(c.values, method.method);
      EXPECT_EQ(outcome.failure, literal.failure) << method.name;
      EXPECT_EQ(outcome.progress, literal.progress) << method.name;
    }
  }
}

// The pass routines report an overflow in a pass, and only then: three
// squares of 1.3e19 overflow together, never two.
TEST(Jackknife, PassRoutinesReportOverflowingPasses) {
  for (const Method& method : Methods) {
    SCOPED_TRACE(method.name);
    std::vector<SeriesSums> sums(4);
    EXPECT_FALSE(method.passSums(std::vector<float>{1, 2e19f, 3, 4}, sums));
    const std::vector<float> threeLarge{1.3e19f, -1.3e19f, 1.3e19f};
    sums.resize(3);
    ASSERT_TRUE(method.passSums(threeLarge, sums));
    EXPECT_EQ(FirstDifference(ReferencePassSums(threeLarge), sums), "");
  }
}

TEST(Jackknife, RefusesFewerThanThreeValuesAndMisfitPassSums) {
  EXPECT_DEATH(Jackknife(std::vector<float>{1, 2}), "internal error");
  std::vector<SeriesSums> sums(2);
  EXPECT_DEATH(Jackknife(std::vector<float>{1, 2, 3}, {}, JackknifeMethod::Vector, sums), "internal error");
}

}  // namespace
}  // namespace errscope
