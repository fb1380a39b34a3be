/*
 * Runs three answer parsers, for text, single-precision numbers and 16-bit whole numbers, over
 * tables of input lines. Each row gives a line, the refusal it must produce and the result
 * expected if it is accepted. Redo marks lines that do not have the right form, Overflow
 * well-formed numbers that are out of range. The row's line also names the test, and GoogleTest
 * needs those names to be distinct within one instantiation.
 */
#include "format/answer_parser.h"

#include <gtest/gtest.h>

#include "support/case_names.h"

namespace errscope {
namespace {

using testing::caseName;

// The expected text counts only when refusal is None; in refused rows the "" is a filler that is
// not compared. The value in the two numeric case types works the same way.
struct TextCase {
  const char* line;
  Refusal refusal;
  const char* text;
};

class TextInput : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextInput, ParsesOrRefuses) {
  const TextAnswer answer = ParseTextAnswer(GetParam().line);
  EXPECT_EQ(answer.refusal, GetParam().refusal);
  if (GetParam().refusal == Refusal::None) {
    EXPECT_EQ(answer.text, GetParam().text);
  }
}

// Leading blanks and tabs are dropped, but at the end only blanks are: "x\t  " keeps its tab. A
// comma anywhere in an unquoted line refuses it.
INSTANTIATE_TEST_SUITE_P(
    Unquoted, TextInput,
    ::testing::Values(TextCase{"hello", Refusal::None, "hello"},
                      TextCase{" \t hello world  ", Refusal::None, "hello world"},
                      TextCase{"x\t", Refusal::None, "x\t"},       // trailing tabs stay
                      TextCase{"x\t  ", Refusal::None, "x\t"},
                      TextCase{"", Refusal::None, ""}, TextCase{"    ", Refusal::None, ""},
                      TextCase{"a \"b\"", Refusal::None, "a \"b\""},  // quotes inside are plain characters
                      TextCase{"a,b", Refusal::Redo, ""}, TextCase{"ab,", Refusal::Redo, ""}),
    [](const ::testing::TestParamInfo<TextCase>& tc) { return caseName(tc.param.line); });

// Quotes protect commas and outer blanks. A missing closing quote takes the rest of the line,
// trailing blank included. After a closing quote only blanks and tabs may follow, so a doubled
// quote is refused and does not stand for a quote character.
INSTANTIATE_TEST_SUITE_P(
    Quoted, TextInput,
    ::testing::Values(TextCase{"\"a,b\"", Refusal::None, "a,b"},
                      TextCase{"  \"  spaced, out  \" \t", Refusal::None, "  spaced, out  "},
                      TextCase{"\"open to the end ", Refusal::None, "open to the end "},
                      TextCase{"\"\"", Refusal::None, ""},
                      TextCase{"\"a\"b", Refusal::Redo, ""}, TextCase{"\"a\" ,", Refusal::Redo, ""},
                      TextCase{"\"a\"\"b\"", Refusal::Redo, ""}),
    [](const ::testing::TestParamInfo<TextCase>& tc) { return caseName(tc.param.line); });

struct NumberCase {
  const char* line;
  Refusal refusal;
  float value;
};

class NumericInput : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumericInput, ParsesOrRefuses) {
  const NumberAnswer answer = ParseNumericAnswer(GetParam().line);
  EXPECT_EQ(answer.refusal, GetParam().refusal);
  if (GetParam().refusal == Refusal::None) {
    // Compared exactly, without a tolerance: "0.1" must give the very float that 0.1f is.
    EXPECT_EQ(answer.value, GetParam().value);
  }
}

// Blanks are skipped even between digits, so "1 2" is 12, and an empty line counts as 0. An
// exponent letter without digits is ignored, but other leftover characters refuse the line. 1E39
// lies above the largest float, about 3.4E38, and overflows.
INSTANTIATE_TEST_SUITE_P(
    Cases, NumericInput,
    ::testing::Values(NumberCase{"", Refusal::None, 0}, NumberCase{"  \t ", Refusal::None, 0},
                      NumberCase{"1 2", Refusal::None, 12}, NumberCase{" -3.5 \t", Refusal::None, -3.5f},
                      NumberCase{"0.1", Refusal::None, 0.1f}, NumberCase{"2e", Refusal::None, 2},
                      NumberCase{"1E-46", Refusal::None, 0},  // too small: quietly zero
                      NumberCase{"12abc", Refusal::Redo, 0}, NumberCase{"abc", Refusal::Redo, 0},
                      NumberCase{"12,13", Refusal::Redo, 0}, NumberCase{"1.2.3", Refusal::Redo, 0},
                      NumberCase{"-", Refusal::Redo, 0}, NumberCase{"\"5\"", Refusal::Redo, 0},
                      NumberCase{"1E39", Refusal::Overflow, 0}, NumberCase{"-1E39", Refusal::Overflow, 0}),
    [](const ::testing::TestParamInfo<NumberCase>& tc) { return caseName(tc.param.line); });

struct WholeCase {
  const char* line;
  Refusal refusal;
  int value;
};

class WholeInput : public ::testing::TestWithParam<WholeCase> {};

TEST_P(WholeInput, RoundsHalvesToEvenWithinSixteenBits) {
  const WholeAnswer answer = ParseWholeAnswer(GetParam().line);
  EXPECT_EQ(answer.refusal, GetParam().refusal);
  if (GetParam().refusal == Refusal::None) {
    EXPECT_EQ(answer.value, GetParam().value);
  }
}

// The range is checked after rounding, which is why the two ends differ: 32767.5 goes to the even
// 32768 and overflows, while -32768.5 goes to -32768 and fits.
INSTANTIATE_TEST_SUITE_P(
    Cases, WholeInput,
    ::testing::Values(WholeCase{"2.5", Refusal::None, 2}, WholeCase{"3.5", Refusal::None, 4},
                      WholeCase{"-2.5", Refusal::None, -2}, WholeCase{"2.51", Refusal::None, 3},
                      WholeCase{"", Refusal::None, 0}, WholeCase{"32767", Refusal::None, 32767},
                      WholeCase{"32767.4", Refusal::None, 32767},
                      WholeCase{"-32768.5", Refusal::None, -32768},  // halves to the even -32768
                      WholeCase{"-32768", Refusal::None, -32768},
                      WholeCase{"32767.5", Refusal::Overflow, 0},  // rounds to 32768
                      WholeCase{"40000", Refusal::Overflow, 0}, WholeCase{"-32769", Refusal::Overflow, 0},
                      WholeCase{"1E39", Refusal::Overflow, 0}, WholeCase{"7x", Refusal::Redo, 0}),
    [](const ::testing::TestParamInfo<WholeCase>& tc) { return caseName(tc.param.line); });

}  // namespace
}  // namespace errscope
