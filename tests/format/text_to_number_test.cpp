/*
 * Checks ConvertNumber, which reads a number from the start of a text and reports its value, where
 * it ended, whether it had digits and whether it overflowed. Tables of texts run through one
 * parameterized body in single precision, grouped by number form, ignored characters, leftovers,
 * missing digits and rounding. Plain tests then cover double precision, overflow and texts
 * thousands of characters long. Values are compared exactly, so an expected value must already be
 * rounded to the precision asked for.
 */
#include "format/text_to_number.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <string>

#include "support/case_names.h"

namespace errscope {
namespace {

using testing::caseName;

struct ReadCase {
  const char* text;
  double value;  // exactly the float expected
  // Index of the first character not consumed: 2 for "12abc", but 3 for "12 abc", because the
  // blank after the number is consumed too.
  std::size_t end;
  // Tells a real zero from no number at all: "0" and "abc" both give the value 0.
  bool hasDigits;
};

class ReadSingle : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadSingle, ReadsTheLeadingNumber) {
  const Conversion c = ConvertNumber(GetParam().text, Precision::Single);
  // Exact comparison of doubles: the row for "0.1" needs 0.1f widened, since the double 0.1 would
  // differ. Zeros of either sign compare equal, so "-0.000" does not pin the sign of its result.
  EXPECT_EQ(c.value, GetParam().value);
  EXPECT_EQ(c.end, GetParam().end);
  EXPECT_EQ(c.hasDigits, GetParam().hasDigits);
  // Holds for every row of the suites, so a text that overflows cannot be added to them; underflow
  // to 0 is not flagged.
  EXPECT_FALSE(c.overflow);
}

// An exponent letter without digits is consumed and changes nothing: "2E" gives 2 with end 2,
// "1E+" gives 1 with end 3. The last argument names each case from its text; gtest requires those
// names to be unique within a suite.
INSTANTIATE_TEST_SUITE_P(
    Forms, ReadSingle,
    ::testing::Values(ReadCase{"12", 12, 2, true}, ReadCase{"-3.5", -3.5, 4, true},
                      ReadCase{"+.5", 0.5, 3, true}, ReadCase{"7.", 7, 2, true},
                      ReadCase{"00012.500", 12.5, 9, true}, ReadCase{"1.5E3", 1500, 5, true},
                      ReadCase{"1.5d3", 1500, 5, true}, ReadCase{"25e-1", 2.5, 5, true},
                      ReadCase{"2E", 2, 2, true}, ReadCase{"1E+", 1, 3, true},
                      ReadCase{"0", 0, 1, true}, ReadCase{"-0.000", 0, 6, true},
                      ReadCase{"0.1", static_cast<double>(0.1f), 3, true}),
    [](const ::testing::TestParamInfo<ReadCase>& tc) { return caseName(tc.param.text); });

// Blanks, tabs, line feeds and carriage returns vanish anywhere, and the end
// lies past those that follow the number.
INSTANTIATE_TEST_SUITE_P(
    IgnoredCharacters, ReadSingle,
    ::testing::Values(ReadCase{"1 2", 12, 3, true}, ReadCase{"  -  1 . 5 e 2  ", -150, 16, true},
                      ReadCase{"\t1\n2\r3", 123, 6, true}, ReadCase{"12 ", 12, 3, true}),
    [](const ::testing::TestParamInfo<ReadCase>& tc) { return caseName(tc.param.text); });

// The number stops at the first character that does not fit.
INSTANTIATE_TEST_SUITE_P(
    Leftovers, ReadSingle,
    ::testing::Values(ReadCase{"12abc", 12, 2, true}, ReadCase{"12 abc", 12, 3, true},
                      ReadCase{"12,13", 12, 2, true}, ReadCase{"1.2.3", 1.2000000476837158, 3, true},
                      ReadCase{"1E5E", 100000, 3, true}, ReadCase{"1E+-2", 1, 3, true},
                      ReadCase{"3-4", 3, 1, true}),
    [](const ::testing::TestParamInfo<ReadCase>& tc) { return caseName(tc.param.text); });

// Without mantissa digits nothing is consumed and the value is 0.
INSTANTIATE_TEST_SUITE_P(
    NoDigits, ReadSingle,
    ::testing::Values(ReadCase{"", 0, 0, false}, ReadCase{"   ", 0, 0, false},
                      ReadCase{"abc", 0, 0, false}, ReadCase{"D5", 0, 0, false},
                      ReadCase{"-", 0, 0, false}, ReadCase{".", 0, 0, false},
                      ReadCase{"-.E3", 0, 0, false}),
    [](const ::testing::TestParamInfo<ReadCase>& tc) { return caseName(tc.param.text); });

// Correct rounding straight to float, small values becoming subnormal or zero quietly.
INSTANTIATE_TEST_SUITE_P(
    Rounding, ReadSingle,
    ::testing::Values(ReadCase{"16777217", 16777216, 8, true},  // tie to even
                      // Just above a float tie: rounding through double would give 1.
                      ReadCase{"1.00000005960464477539062500001", 1.00000011920928955078125, 31, true},
                      ReadCase{"3.4028235E38", static_cast<double>(FLT_MAX), 12, true},
                      ReadCase{"1E-40", static_cast<double>(1e-40f), 5, true},
                      ReadCase{"1.4E-45", static_cast<double>(FLT_TRUE_MIN), 7, true},
                      ReadCase{"1E-46", 0, 5, true}, ReadCase{"-1E-99999999999", 0, 15, true},
                      ReadCase{"0E99999999999", 0, 13, true}),
    [](const ::testing::TestParamInfo<ReadCase>& tc) { return caseName(tc.param.text); });

TEST(ReadDouble, RoundsToDoubleAndHasItsOwnRange) {
  EXPECT_EQ(ConvertNumber("0.1", Precision::Double).value, 0.1);
  EXPECT_EQ(ConvertNumber("1E39", Precision::Double).value, 1e39);
  // The same text overflows in single precision, so the range must follow the precision asked for.
  EXPECT_FALSE(ConvertNumber("1E39", Precision::Double).overflow);
  EXPECT_EQ(ConvertNumber("4.9E-324", Precision::Double).value, 4.9e-324);
  EXPECT_EQ(ConvertNumber("1E-400", Precision::Double).value, 0);
  EXPECT_TRUE(ConvertNumber("1E309", Precision::Double).overflow);
  // Just past the largest double, about 1.797693E308, with a D exponent and a negative sign.
  EXPECT_TRUE(ConvertNumber("-1.8D308", Precision::Double).overflow);
  EXPECT_FALSE(ConvertNumber("1.7976931348623157E308", Precision::Double).overflow);
}

TEST(ReadSingleOverflow, FlagsMagnitudesBeyondTheSingleRange) {
  // 3.4028236E38 lies above the midpoint between FLT_MAX and the next power of two, about
  // 3.40282357E38, so it rounds out of range, while 3.4028235E38 still rounds down to FLT_MAX. The
  // exponent 2147483648 is one more than a 32-bit signed integer holds.
  for (const char* text : {"1E39", "-1E39", "3.4028236E38", "1E99999999999", "1e2147483648"}) {
    const Conversion c = ConvertNumber(text, Precision::Single);
    EXPECT_TRUE(c.overflow) << text;
    EXPECT_TRUE(c.hasDigits) << text;
  }
}

TEST(ReadLongText, HandlesTenThousandCharacters) {
  const std::string ones(10000, '1');
  const Conversion big = ConvertNumber(ones, Precision::Single);
  EXPECT_TRUE(big.overflow);
  EXPECT_EQ(big.end, ones.size());

  // The digits alone are about 1.11E9999, so range can be judged only after the exponent is
  // applied: the result is 1.111...
  const Conversion scaled = ConvertNumber(ones + "E-9999", Precision::Single);
  EXPECT_FALSE(scaled.overflow);
  EXPECT_EQ(scaled.value, static_cast<double>(1.11111111111111111111f));

  // The reverse case: 9,999 zeros and a 1 make 1E-10000, which the exponent brings back to exactly
  // 1.
  const std::string tiny = "." + std::string(9999, '0') + "1E10000";
  EXPECT_EQ(ConvertNumber(tiny, Precision::Single).value, 1);

  // 1 + 2^-24 lies halfway between 1 and the next float: it ties to even, while
  // a 1 in the 9,000th decimal beyond it rounds up.
  const std::string tie = "1.000000059604644775390625";
  EXPECT_EQ(ConvertNumber(tie, Precision::Single).value, 1);
  // Dropping digits far down the text would turn this back into the tie and give 1.
  EXPECT_EQ(ConvertNumber(tie + std::string(9000, '0') + "1", Precision::Single).value,
            1.00000011920928955078125);
}

}  // namespace
}  // namespace errscope
