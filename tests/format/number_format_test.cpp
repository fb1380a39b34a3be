#include "format/number_format.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "core/arith.h"
#include "format/seven_digits.h"
#include "format/text_to_number.h"
#include "reference/printf_number_format.h"
#include "support/case_names.h"

namespace errscope {
namespace {

using testing::caseName;

struct NumberCase {
  float value;
  const char* shown;
};

class NumberFormat : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberFormat, ShowsSignDigitsAndOneTrailingBlank) {
  EXPECT_EQ(FormatNumber(GetParam().value), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    DocumentedExamples, NumberFormat,
    ::testing::Values(NumberCase{5.0f, " 5 "}, NumberCase{-5.0f, "-5 "}, NumberCase{0.5f, " .5 "},
                      NumberCase{-0.05f, "-.05 "}, NumberCase{1.0f / 3.0f, " .3333333 "},
                      NumberCase{2.0f / 3.0f, " .6666667 "}, NumberCase{1234567.0f, " 1234567 "},
                      NumberCase{12345678.0f, " 1.234568E+07 "}, NumberCase{10000000.0f, " 1E+07 "},
                      NumberCase{0.0000001f, " .0000001 "}, NumberCase{0.00000012f, " 1.2E-07 "},
                      NumberCase{0.01234567f, " 1.234567E-02 "}, NumberCase{200.0f / 3.0f, " 66.66666 "},
                      NumberCase{1200000.0f, " 1200000 "}, NumberCase{0.0625f, " .0625 "},
                      NumberCase{1.0f / 30.0f, " 3.333334E-02 "}),
    [](const ::testing::TestParamInfo<NumberCase>& tc) { return caseName(tc.param.value); });

// Fixed notation needs -7 <= e <= 7 and e + n <= 7 for the value D × 10^e with n digits.
INSTANTIATE_TEST_SUITE_P(
    FixedOrExponentBoundary, NumberFormat,
    ::testing::Values(NumberCase{9999999.0f, " 9999999 "},       // e = 0, n = 7
                      NumberCase{1000000.0f, " 1000000 "},       // e = 6, n = 1
                      NumberCase{12000000.0f, " 1.2E+07 "},      // e = 6, n = 2: e + n = 8
                      NumberCase{0.1234567f, " .1234567 "},      // e = -7, n = 7
                      NumberCase{0.0000012f, " .0000012 "},      // e = -7, n = 2
                      NumberCase{0.00000001f, " 1E-08 "},        // e = -8
                      NumberCase{123.4567f, " 123.4567 "},       // e = -4, n = 7
                      NumberCase{-1e7f, "-1E+07 "}, NumberCase{-0.00000012f, "-1.2E-07 "},
                      NumberCase{1e10f, " 1E+10 "}, NumberCase{1.5e-20f, " 1.5E-20 "}),
    [](const ::testing::TestParamInfo<NumberCase>& tc) { return caseName(tc.param.value); });

// Cut after seven digits, rounded up from an eighth digit of 5 or more,
// including the carry into a new leading digit.
INSTANTIATE_TEST_SUITE_P(
    RoundingAndExtremes, NumberFormat,
    ::testing::Values(NumberCase{0.0f, " 0 "}, NumberCase{-0.0f, " 0 "},
                      NumberCase{12345675.0f, " 1.234568E+07 "},  // exact tie: away from zero
                      NumberCase{12345665.0f, " 1.234567E+07 "},  // exact tie: away from zero, not to even
                      NumberCase{12345664.0f, " 1.234566E+07 "},
                      NumberCase{9999999.5f, " 1E+07 "},          // stored as 10000000
                      NumberCase{9.9999995e-17f, " 1E-16 "},      // 9.999999|5079E-17 carries
                      NumberCase{0.99999994f, " .9999999 "},      // 9999999|4 stays
                      NumberCase{FLT_MAX, " 3.402823E+38 "}, NumberCase{-FLT_MAX, "-3.402823E+38 "},
                      NumberCase{FLT_MIN, " 1.175494E-38 "},
                      NumberCase{FLT_TRUE_MIN, " 1.401298E-45 "},  // smallest subnormal
                      NumberCase{0.515f, " .515 "}),
    [](const ::testing::TestParamInfo<NumberCase>& tc) { return caseName(tc.param.value); });              // 0.51499998… rounds back to .515

TEST(Decimal7, HoldsDigitsWithoutTrailingZerosAndTheirPower) {
  const Decimal7 a = ToDecimal7(1200000.0f);
  EXPECT_FALSE(a.negative);
  EXPECT_EQ(a.digits, "12");
  EXPECT_EQ(a.exponent, 5);
  const Decimal7 b = ToDecimal7(-0.0625f);
  EXPECT_TRUE(b.negative);
  EXPECT_EQ(b.digits, "625");
  EXPECT_EQ(b.exponent, -4);
  const Decimal7 zero = ToDecimal7(-0.0f);
  EXPECT_EQ(zero.digits, "0");
  EXPECT_EQ(zero.exponent, 0);
}

struct TemplateCase {
  const char* pattern;
  float value;
  const char* shown;
};

// The value and the template's shape: "###.##" is 3.2, "###" is 3.
std::string templateCaseName(const TemplateCase& c) {
  const std::string_view pattern = c.pattern;
  const std::size_t point = pattern.find('.');
  std::string shape = std::to_string(pattern.substr(0, point).size());
  if (point != std::string_view::npos) shape += "." + std::to_string(pattern.size() - point - 1);
  return caseName(c.value) + "_in_" + caseName(shape);
}

class Template : public ::testing::TestWithParam<TemplateCase> {};

TEST_P(Template, RoundsAndRightAligns) {
  EXPECT_EQ(FormatTemplate(GetParam().pattern, GetParam().value), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    DocumentedExamples, Template,
    ::testing::Values(TemplateCase{"#####.####", 0.05f, "    0.0500"},
                      TemplateCase{"#####.####", 12.5f, "   12.5000"},
                      TemplateCase{"#####.####", -0.5f, "   -0.5000"},
                      TemplateCase{"###.##", 50.0f, " 50.00"}, TemplateCase{"###.##", 100.0f, "100.00"},
                      TemplateCase{"###.##", 33.333f, " 33.33"},
                      TemplateCase{"###.##", 0.515f, "  0.52"},  // rounds the 7-digit form .515
                      TemplateCase{"###.##", -0.004f, " -0.00"},
                      TemplateCase{"###.##", 1234.0f, "%1234.00"},
                      TemplateCase{"###.##", 123456789.0f, "% 12.35E+07"}),
    [](const ::testing::TestParamInfo<TemplateCase>& tc) { return templateCaseName(tc.param); });

INSTANTIATE_TEST_SUITE_P(
    SignsZerosAndRounding, Template,
    ::testing::Values(TemplateCase{"###.##", 0.0f, "  0.00"}, TemplateCase{"###.##", -0.0f, "  0.00"},
                      TemplateCase{"###.##", 0.005f, "  0.01"},   // stored .004999…, shown .005
                      TemplateCase{"###.##", -0.005f, " -0.01"},  // halves away from zero
                      TemplateCase{"###.##", 0.004f, "  0.00"},
                      TemplateCase{"###.##", -12.345f, "-12.35"},  // sign takes the last free position
                      TemplateCase{"###.##", 99.995f, "100.00"},   // carry into a new integer digit
                      TemplateCase{"#.##", -0.5f, "-.50"},         // no room for the 0
                      TemplateCase{"#.##", 0.5f, "0.50"},
                      TemplateCase{"###", 12.5f, " 13"},  // no point: integer positions only
                      TemplateCase{"###", 0.4f, "  0"}, TemplateCase{"###", -0.4f, " -0"}),
    [](const ::testing::TestParamInfo<TemplateCase>& tc) { return templateCaseName(tc.param); });

// Up to four positions beyond the template the field grows; further out the
// '%' is followed by the exponent form in the template's layout.
INSTANTIATE_TEST_SUITE_P(
    Overflow, Template,
    ::testing::Values(TemplateCase{"###.##", -100.0f, "%-100.00"},
                      TemplateCase{"###.##", 999.996f, "%1000.00"},
                      TemplateCase{"###.##", 9999999.0f, "%9999999.00"},  // four beyond
                      TemplateCase{"###.##", -999999.0f, "%-999999.00"},  // sign + six digits: four beyond
                      TemplateCase{"###.##", 10000000.0f, "% 10.00E+06"},  // five beyond
                      TemplateCase{"###.##", -1000000.0f, "%-10.00E+05"},
                      TemplateCase{"###.##", -123456789.0f, "%-12.35E+07"},
                      TemplateCase{"###.##", 99995000.0f, "% 10.00E+07"},  // mantissa carry moves the power
                      TemplateCase{"#####.####", 1e12f, "% 1000.0000E+09"},
                      TemplateCase{"###.##", FLT_MAX, "% 34.03E+37"},
                      TemplateCase{"###", 1e9f, "% 10E+08"}),
    [](const ::testing::TestParamInfo<TemplateCase>& tc) { return templateCaseName(tc.param); });

// Reading the printed text back gives the float nearest to the 7-digit form:
// the number format loses nothing beyond its rounding.
TEST(NumberFormatProperty, PrintedTextReadsBackAsTheSevenDigitValue) {
  std::uint32_t state = 12345u;
  int checked = 0;
  while (checked < 5000) {
    state = state * 1664525u + 1013904223u;  // linear congruential generator
    float value;
    std::memcpy(&value, &state, sizeof value);
    if (!std::isfinite(value)) continue;
    ++checked;
    const Decimal7 d = ToDecimal7(value);
    const std::string decimal = (d.negative ? "-" : "") + d.digits + "E" + std::to_string(d.exponent);
    const Conversion expected = ConvertNumber(decimal, Precision::Single);
    const Conversion shown = ConvertNumber(FormatNumber(value), Precision::Single);
    ASSERT_FALSE(shown.overflow) << FormatNumber(value);
    ASSERT_EQ(static_cast<float>(shown.value), static_cast<float>(expected.value))
        << "value " << value << " shown as " << FormatNumber(value);
    // The 7-digit form lies within half a unit of its 7th digit of the exact value.
    ASSERT_LE(d.digits.size(), 7u);
    const long double decimalValue = std::strtold(decimal.c_str(), nullptr);
    const int leading = d.exponent + static_cast<int>(d.digits.size()) - 1;
    const long double halfUnit = 0.5L * std::pow(10.0L, leading - 6);
    const long double slack = std::fabs(static_cast<long double>(value)) * 0x1p-60L;
    ASSERT_LE(std::fabs(decimalValue - static_cast<long double>(value)), halfUnit + slack)
        << decimal << " for " << FormatNumber(value);
  }
}

float up(float x) { return std::nextafter(x, std::numeric_limits<float>::infinity()); }
float down(float x) { return std::nextafter(x, -std::numeric_limits<float>::infinity()); }

// The number format and both program templates on values where a digit
// string method or a binary shortcut goes wrong.  Each expected text follows
// from the exact decimal expansion of the float, given in the comment,
// rounded at the 7th significant digit with halves away from zero (and for
// the templates that 7-digit form rounded to 2 or 4 decimals).
struct HardCase {
  const char* name;
  float value;
  const char* number;
  const char* hundredths;       // "###.##"
  const char* tenThousandths;   // "#####.####"
};

TEST(NumberFormatHardCases, ShowTheSevenDigitFormOfTheExactValue) {
  const HardCase cases[] = {
      // Exact ties: the 8th digit is 5 and nothing follows.  Ties to even
      // would round the ones whose 7th digit is even downwards.
      {"tie 12345675", 12345675.0f, " 1.234568E+07 ", "% 12.35E+06", "%12345680.0000"},
      {"below tie 12345675", down(12345675.0f), " 1.234567E+07 ", "% 12.35E+06", "%12345670.0000"},
      {"above tie 12345675", up(12345675.0f), " 1.234568E+07 ", "% 12.35E+06", "%12345680.0000"},
      {"tie 1234566.5 (even 7th digit)", 1234566.5f, " 1234567 ", "%1234567.00", "%1234567.0000"},
      {"below tie 1234566.5", down(1234566.5f), " 1234566 ", "%1234566.00", "%1234566.0000"},  // 1234566.375
      {"above tie 1234566.5", up(1234566.5f), " 1234567 ", "%1234567.00", "%1234567.0000"},    // 1234566.625
      {"tie -1234566.5", -1234566.5f, "-1234567 ", "%-12.35E+05", "%-1234567.0000"},
      {"tie 2^-11", 0x1p-11f, " 4.882813E-04 ", "  0.00", "    0.0005"},  // .00048828125
      {"below tie 2^-11", down(0x1p-11f), " 4.882812E-04 ", "  0.00", "    0.0005"},  // .000488281220896…
      {"above tie 2^-11", up(0x1p-11f), " 4.882813E-04 ", "  0.00", "    0.0005"},    // .000488281308207…
      {"tie 9 * 2^-10", 0x9p-10f, " 8.789063E-03 ", "  0.01", "    0.0088"},  // .0087890625
      // Powers of ten and their neighbours.
      {"10^7", 1e7f, " 1E+07 ", "% 10.00E+06", "%10000000.0000"},
      {"below 10^7", down(1e7f), " 9999999 ", "%9999999.00", "%9999999.0000"},
      {"above 10^7", up(1e7f), " 1E+07 ", "% 10.00E+06", "%10000000.0000"},  // 10000001
      {"1", 1.0f, " 1 ", "  1.00", "    1.0000"},
      {"above 1", up(1.0f), " 1 ", "  1.00", "    1.0000"},                     // 1.00000011920…
      {"0.1", 0.1f, " .1 ", "  0.10", "    0.1000"},                          // .100000001490…
      {"below 0.1", down(0.1f), " 9.999999E-02 ", "  0.10", "    0.1000"},    // .0999999940395…
      {"above 0.1", up(0.1f), " .1 ", "  0.10", "    0.1000"},                // .100000008940…
      {"1e-5", 1e-5f, " .00001 ", "  0.00", "    0.0000"},  // .00000999999974737…, rounds up to 10^-5
      {"below 1e-5", down(1e-5f), " 9.999999E-06 ", "  0.00", "    0.0000"},  // .00000999999883788…
      {"above 1e-5", up(1e-5f), " .00001 ", "  0.00", "    0.0000"},          // .0000100000006568…
      {"1e38", 1e38f, " 1E+38 ", "% 10.00E+37", "% 1000.0000E+35"},  // 9.99999968028569…E37, rounds up
      {"below 1e38", down(1e38f), " 9.999999E+37 ", "% 10.00E+37", "% 9999.9990E+34"},  // 9.99999866616…E37
      {"above 1e38", up(1e38f), " 1E+38 ", "% 10.00E+37", "% 1000.0000E+35"},  // 1.0000000694406…E38
      // Carries: up into the next power of ten, or into the next template digit.
      {"9.9999995e-17", 9.9999995e-17f, " 1E-16 ", "  0.00", "    0.0000"},  // 9.99999950687…E-17
      {"999999.94", 999999.94f, " 999999.9 ", "%999999.90", "%999999.9000"},  // 999999.9375, 7 digits 999999.9
      {"99.995", 99.995f, " 99.995 ", "100.00", "   99.9950"},                   // 99.9950027…
      // The extremes.
      {"largest float", FLT_MAX, " 3.402823E+38 ", "% 34.03E+37", "% 3402.8230E+35"},  // 3.40282346638…E38
      {"-largest float", -FLT_MAX, "-3.402823E+38 ", "%-34.03E+37", "%-3402.8230E+35"},
      {"smallest normal", FLT_MIN, " 1.175494E-38 ", "  0.00", "    0.0000"},  // 1.17549435082…E-38
      {"largest subnormal", down(FLT_MIN), " 1.175494E-38 ", "  0.00", "    0.0000"},  // 1.17549421069…E-38
      {"smallest subnormal", FLT_TRUE_MIN, " 1.401298E-45 ", "  0.00", "    0.0000"},  // 1.40129846432…E-45
      {"-smallest subnormal", -FLT_TRUE_MIN, "-1.401298E-45 ", " -0.00", "   -0.0000"},
      {"-0", -0.0f, " 0 ", "  0.00", "    0.0000"},
      // Templates round the 7-digit form, not the binary value below it.
      {"1.005", 1.005f, " 1.005 ", "  1.01", "    1.0050"},             // 1.00499999523…
      {"2.675", 2.675f, " 2.675 ", "  2.68", "    2.6750"},             // 2.67499995231…
      {"1.00005", 1.00005f, " 1.00005 ", "  1.00", "    1.0001"},       // 1.00004994869…
      {"0.00005", 0.00005f, " .00005 ", "  0.00", "    0.0001"},        // .0000499999987368…
      {"12.34565", 12.34565f, " 12.34565 ", " 12.35", "   12.3457"},    // 12.3456497192…
  };
  for (const HardCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FormatNumber(c.value), c.number);
    EXPECT_EQ(FormatTemplate("###.##", c.value), c.hundredths);
    EXPECT_EQ(FormatTemplate("#####.####", c.value), c.tenThousandths);
  }
}

// Every exact 7-digit tie of a float.  A float m × 2^k (m odd) whose exact
// expansion has 8 significant digits ending in 5 must have k <= 0: then it is
// T × 10^k with T = m × 5^-k, and T < 10^8 needs -k <= 11.  So the ties are
// the odd m < 2^24 with 10^7 <= m × 5^j < 10^8 (j = -k), ending in 5.  Each
// shows T / 10 + 1 as its seven digits; a neighbour one step above or below
// (compared for every 1000th tie) shows what the printf reference shows.
TEST(NumberFormatTies, EveryExactTieRoundsAwayFromZero) {
  long long ties = 0;
  int differentNeighbours = 0;
  for (int j = 0; j <= 11; ++j) {
    std::uint64_t five = 1;
    for (int i = 0; i < j; ++i) five *= 5;
    for (std::uint64_t m = 1; m < (1u << 24); m += 2) {
      const std::uint64_t t = m * five;
      if (t >= 100'000'000) break;
      if (t < 10'000'000 || t % 10 != 5) continue;
      const float tie = std::ldexp(static_cast<float>(m), -j);
      const SevenDigits d = SevenDigitsOf(tie);
      ASSERT_EQ(d.significand, t / 10 + 1) << "tie " << t << "E-" << j;
      ASSERT_EQ(d.power, 7 - j) << "tie " << t << "E-" << j;
      if (ties++ % 1000 != 0) continue;
      for (const float v : {down(tie), up(tie), -tie}) {
        if (FormatNumber(v) != printf_reference::FormatNumber(v) ||
            FormatTemplate("###.##", v) != printf_reference::FormatTemplate("###.##", v) ||
            FormatTemplate("#####.####", v) != printf_reference::FormatTemplate("#####.####", v))
          ++differentNeighbours;
      }
    }
  }
  EXPECT_EQ(ties, 10'316'329);  // counted apart from this test: guards the loop itself
  EXPECT_EQ(differentNeighbours, 0);
}

// Progress percentages as the jackknife and the tolerance table store them:
// 100·j/n divided in extended precision, then rounded to single.
float progressValue(int j, int n) { return Store(Divide(Ext{100} * j, n)); }

TEST(NumberFormatProgress, PercentagesInTheirTemplate) {
  struct Row {
    int j, n;
    const char* shown;
  };
  // 100/3 is stored as 33.3333320617…, 200/3 as 66.6666641235…, 100/194 as
  // .515463888645…; j/40 of n = 4000 are x.xx5 in 7 digits although the
  // float lies below: 7/40 is .174999997019…, 41/40 is 1.02499997615…, 401/40
  // is 10.0249996185…; all round up from the 7-digit form.
  const Row rows[] = {
      {0, 3, "  0.00"},      {1, 3, " 33.33"},      {2, 3, " 66.67"},     {3, 3, "100.00"},
      {1, 194, "  0.52"},    {97, 194, " 50.00"},   {193, 194, " 99.48"}, {1, 5460, "  0.02"},
      {2730, 5460, " 50.00"}, {5459, 5460, " 99.98"}, {7, 4000, "  0.18"}, {41, 4000, "  1.03"},
      {401, 4000, " 10.03"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.j) + "/" + std::to_string(r.n));
    EXPECT_EQ(FormatTemplate("###.##", progressValue(r.j, r.n)), r.shown);
  }
  // Every step of these counts, against the printf reference.
  for (const int n : {3, 194, 4000, 5460}) {
    for (int j = 0; j <= n; ++j) {
      const float v = progressValue(j, n);
      ASSERT_EQ(FormatTemplate("###.##", v), printf_reference::FormatTemplate("###.##", v)) << j << "/" << n;
    }
  }
}

// Other templates (the layout rules hold for any of them), on values from
// every decade and on bit patterns at random, against the printf reference.
TEST(NumberFormatProperty, AnyTemplateAsTheReferenceShowsIt) {
  const char* const patterns[] = {"#",    "##",   ".#",   "#.",         ".",     "",       "####.",
                                  "#.##", ".####", "########.##", "#.#.#", "a#b.c#"};
  std::vector<float> values;
  for (float v = FLT_TRUE_MIN; v < FLT_MAX / 3; v *= 2.75f) values.push_back(v);
  std::uint32_t state = 2024u;
  while (values.size() < 3000) {
    state = state * 1664525u + 1013904223u;  // linear congruential generator
    const float v = std::bit_cast<float>(state);
    if (std::isfinite(v)) values.push_back(v);
  }
  for (const float v : values) {
    for (const float value : {v, -v}) {
      for (const char* pattern : patterns) {
        ASSERT_EQ(FormatTemplate(pattern, value), printf_reference::FormatTemplate(pattern, value))
            << "\"" << pattern << "\" with " << value;
      }
      const Decimal7 fast = ToDecimal7(value);
      const printf_reference::Decimal7 reference = printf_reference::ToDecimal7(value);
      ASSERT_EQ(fast.digits, reference.digits) << value;
      ASSERT_EQ(fast.exponent, reference.exponent) << value;
      ASSERT_EQ(fast.negative, reference.negative) << value;
    }
  }
}

}  // namespace
}  // namespace errscope
