#include "format/number_format.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "format/text_to_number.h"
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
  EXPECT_EQ(formatNumber(GetParam().value), GetParam().shown);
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
  const Decimal7 a = toDecimal7(1200000.0f);
  EXPECT_FALSE(a.negative);
  EXPECT_EQ(a.digits, "12");
  EXPECT_EQ(a.exponent, 5);
  const Decimal7 b = toDecimal7(-0.0625f);
  EXPECT_TRUE(b.negative);
  EXPECT_EQ(b.digits, "625");
  EXPECT_EQ(b.exponent, -4);
  const Decimal7 zero = toDecimal7(-0.0f);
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
  EXPECT_EQ(formatTemplate(GetParam().pattern, GetParam().value), GetParam().shown);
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
    const Decimal7 d = toDecimal7(value);
    const std::string decimal = (d.negative ? "-" : "") + d.digits + "E" + std::to_string(d.exponent);
    const Conversion expected = convertNumber(decimal, Precision::Single);
    const Conversion shown = convertNumber(formatNumber(value), Precision::Single);
    ASSERT_FALSE(shown.overflow) << formatNumber(value);
    ASSERT_EQ(static_cast<float>(shown.value), static_cast<float>(expected.value))
        << "value " << value << " shown as " << formatNumber(value);
    // The 7-digit form lies within half a unit of its 7th digit of the exact value.
    ASSERT_LE(d.digits.size(), 7u);
    const long double decimalValue = std::strtold(decimal.c_str(), nullptr);
    const int leading = d.exponent + static_cast<int>(d.digits.size()) - 1;
    const long double halfUnit = 0.5L * std::pow(10.0L, leading - 6);
    const long double slack = std::fabs(static_cast<long double>(value)) * 0x1p-60L;
    ASSERT_LE(std::fabs(decimalValue - static_cast<long double>(value)), halfUnit + slack)
        << decimal << " for " << formatNumber(value);
  }
}

}  // namespace
}  // namespace errscope
