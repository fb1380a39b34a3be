// Fitting text: invalid UTF-8 shown as U+FFFD, an ellipsis that cuts between
// code points, candidates tried in order, and a block that never leaves its
// width or its line count.  Measured by a fixed-pitch stand-in: each code
// point half the font size wide.
#include "figure/text_fit.h"

#include <gtest/gtest.h>

namespace errscope::testing {
namespace {

class FixedPitch : public TextMeasure {
 public:
  double width(std::string_view text, double size, bool) const override {
    double points = 0;
    for (const char c : text) points += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return points * size / 2;
  }
  double ascent(double size) const override { return 0.8 * size; }
  double descent(double size) const override { return 0.2 * size; }
};

TEST(TextFit, InvalidUtf8BecomesReplacementCharacters) {
  EXPECT_EQ(ValidUtf8("caf\xc3\xa9 \xe2\x88\x92"), "caf\xc3\xa9 \xe2\x88\x92");  // é and − stay
  EXPECT_EQ(ValidUtf8("\xe9t\xe9"), "\uFFFDt\uFFFD");                            // Latin-1 é
  EXPECT_EQ(ValidUtf8("a\xc3"), "a\uFFFD");                                      // cut sequence
  EXPECT_EQ(ValidUtf8("\xc0\xaf"), "\uFFFD\uFFFD");                              // overlong
  EXPECT_EQ(ValidUtf8("\xed\xa0\x80"), "\uFFFD\uFFFD\uFFFD");                    // a surrogate
}

TEST(TextFit, EllipsisCutsInTheMiddleBetweenCodePoints) {
  const FixedPitch m;
  // 10 px a code point: 60 px hold five and the ellipsis.
  EXPECT_EQ(Ellipsize("\u2212abcdefgh\u2212", 60, 20, false, m), "\u2212ab\u2026h\u2212");
  EXPECT_EQ(Ellipsize("short", 60, 20, false, m), "short");
  EXPECT_LE(m.width(Ellipsize("\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", 40, 20, false, m), 20, false),
            40);
}

TEST(TextFit, CandidatesAreTriedInOrderThenShrunkToTheFloor) {
  const FixedPitch m;
  // 20 code points: at 10 px they need 100 px.
  const std::string longer = "aaaaaaaaaaaaaaaaaaaa", shorter = "bbbbbbbbbb";
  EXPECT_EQ(FitText({longer, shorter}, 100, 1, 10, 8, false, m).lines, std::vector<std::string>{longer});
  const FittedText shortened = FitText({longer, shorter}, 80, 1, 10, 8, false, m);
  EXPECT_EQ(shortened.lines, std::vector<std::string>{shorter});  // not the first at 80 %
  EXPECT_DOUBLE_EQ(shortened.size, 10);
  const FittedText shrunk = FitText({longer}, 90, 1, 10, 8, false, m);
  EXPECT_EQ(shrunk.lines, std::vector<std::string>{longer});
  EXPECT_LE(m.width(longer, shrunk.size, false), 90);
  EXPECT_GE(shrunk.size, 8);
}

TEST(TextFit, ABlockKeepsItsWidthAndLineCount) {
  const FixedPitch m;
  const std::string text = "Normal probability plot, absolute differences\nr = 0.9700603: normal";
  const FittedText two = FitText({text}, 200, 3, 10, 9, true, m);
  // 40 code points to a line; the line feed starts a paragraph.
  EXPECT_EQ(two.lines,
            (std::vector<std::string>{"Normal probability plot, absolute", "differences", "r = 0.9700603: normal"}));
  for (const double width : {30.0, 55.0, 120.0}) {
    const FittedText tight = FitText({text}, width, 2, 10, 9, true, m);
    EXPECT_LE(tight.lines.size(), 2u);
    for (const std::string& line : tight.lines) EXPECT_LE(m.width(line, tight.size, true), width) << line;
  }
}

}  // namespace
}  // namespace errscope::testing
