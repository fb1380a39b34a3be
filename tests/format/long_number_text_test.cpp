// Number texts longer than the digits the conversion keeps: a digit far
// beyond them can still decide the rounding, and must.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "format/text_to_number.h"

namespace errscope {
namespace {

// 1 + 2^-24 is the midpoint between 1 and the next float, and 2^53 + 1 the
// midpoint between 2^53 and the next double: exact ties go to the even
// neighbour, anything above them rounds up, however far down it stands.
TEST(LongNumberText, ADigitFarBeyondTheKeptOnesBreaksATie) {
  const std::string floatTie = "1.000000059604644775390625";
  const std::string doubleTie = "9007199254740993";
  const std::string far(2000, '0');
  struct Case {
    std::string text;
    Precision precision;
    double expected;
  } cases[] = {
      {floatTie, Precision::Single, 1.0},
      {floatTie + far, Precision::Single, 1.0},
      {floatTie + far + "1", Precision::Single, std::nextafter(1.0f, 2.0f)},
      {doubleTie, Precision::Double, 9007199254740992.0},
      {doubleTie + "." + far, Precision::Double, 9007199254740992.0},
      {doubleTie + "." + far + "1", Precision::Double, 9007199254740994.0},
      {"-" + doubleTie + "." + far + "7e0", Precision::Double, -9007199254740994.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 30) + "… (" + std::to_string(c.text.size()) + " characters)");
    const Conversion result = ConvertNumber(c.text, c.precision);
    EXPECT_EQ(result.value, c.expected);
    EXPECT_EQ(result.end, c.text.size());
    EXPECT_FALSE(result.overflow);
  }
}

// Digits before the point beyond the kept ones still count as powers of ten.
TEST(LongNumberText, LongIntegerPartsKeepTheirMagnitude) {
  EXPECT_TRUE(ConvertNumber("1" + std::string(900, '0'), Precision::Double).overflow);
  EXPECT_TRUE(ConvertNumber("1" + std::string(40, '0'), Precision::Single).overflow);
  const std::string thirtyEight = "3" + std::string(1000, '1') + "e-962";  // 3.1…e38 once the exponent applies
  EXPECT_FLOAT_EQ(static_cast<float>(ConvertNumber(thirtyEight, Precision::Single).value), 3.1111111e38f);
}

}  // namespace
}  // namespace errscope
