#include "console/stream_terminal.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <sstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "screen/cp437.h"
#include "core/fatal_error.h"

namespace errscope {
namespace {

std::string utf8(char32_t cp) {
  std::string s;
  cp437::AppendUtf8(s, cp);
  return s;
}

TEST(Cp437, KnownGlyphs) {
  const std::vector<std::pair<int, char32_t>> cases = {
      {0, U' '},     {1, U'☺'},     {7, U'•'},     {10, U'◙'},    {13, U'♪'},    {26, U'→'},
      {27, U'←'},    {31, U'▼'},    {32, U' '},    {65, U'A'},    {126, U'~'},   {127, U'⌂'},
      {128, U'Ç'},   {154, U'Ü'},   {158, U'₧'},   {176, U'░'},   {179, U'│'},   {201, U'╔'},
      {219, U'█'},   {224, U'α'},   {225, U'ß'},   {227, U'π'},   {230, U'µ'},   {249, U'∙'},
      {250, U'·'},   {253, U'²'},   {254, U'■'},   {255, U'\u00A0'}};
  for (const auto& [byte, cp] : cases)
    EXPECT_EQ(cp437::Glyph(static_cast<unsigned char>(byte)), cp) << "byte " << byte;
}

// glibc carries its own table of the code page; bytes 32–126 and 128–255
// must agree with it (it maps 1–31 and 127 to control codes, not glyphs).
TEST(Cp437, UpperHalfAgreesWithIconv) {
  iconv_t cd = iconv_open("UTF-32LE", "CP437");
  if (cd == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "iconv has no CP437";
  for (int b = 32; b < 256; ++b) {
    if (b == 127) continue;
    char in = static_cast<char>(b);
    unsigned char out[4] = {};
    char* inPtr = &in;
    char* outPtr = reinterpret_cast<char*>(out);
    size_t inLeft = 1, outLeft = 4;
    ASSERT_NE(iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft), static_cast<size_t>(-1));
    const char32_t expected = out[0] | out[1] << 8 | out[2] << 16 | static_cast<char32_t>(out[3]) << 24;
    EXPECT_EQ(cp437::Glyph(static_cast<unsigned char>(b)), expected) << "byte " << b;
  }
  iconv_close(cd);
}

TEST(Cp437, TypedGlyphsMapBackToTheirBytes) {
  for (int b = 32; b < 256; ++b)
    EXPECT_EQ(cp437::ByteFor(cp437::Glyph(static_cast<unsigned char>(b))), b) << "byte " << b;
  EXPECT_EQ(cp437::ByteFor(U'☺'), -1);  // control-byte glyphs are not typed input
  EXPECT_EQ(cp437::ByteFor(U'€'), -1);
  EXPECT_EQ(cp437::ByteFor(U'\n'), -1);
}

TEST(Cp437, Utf8Encoding) {
  EXPECT_EQ(utf8(U'A'), "A");
  EXPECT_EQ(utf8(U'é'), "\xC3\xA9");
  EXPECT_EQ(utf8(U'░'), "\xE2\x96\x91");
  EXPECT_EQ(utf8(U'\u07FF'), "\xDF\xBF");
  EXPECT_EQ(utf8(U'\u0800'), "\xE0\xA0\x80");
  EXPECT_EQ(utf8(U'\U0001F600'), "\xF0\x9F\x98\x80");
}

TEST(StreamFrame, TrimsRowsDropsTrailingEmptyRowsEndsWithFormFeed) {
  Screen screen;
  EXPECT_EQ(RenderFrame(screen), "\f\n");
  screen.print("first   ", End::Line);
  screen.endLine();  // an empty row between texts stays
  screen.print("third");
  screen.locate(25, 80);
  screen.printRaw(" ");  // a blank in the last cell is still a blank
  EXPECT_EQ(RenderFrame(screen), "first\n\nthird\n\f\n");
  screen.locate(25, 79);
  screen.printRaw("x");
  EXPECT_EQ(RenderFrame(screen), "first\n\nthird\n" + std::string(21, '\n') +
                                     std::string(78, ' ') + "x\n\f\n");
}

TEST(StreamFrame, EveryByteIsShownAsItsGlyphWithoutControlBytes) {
  Screen screen;
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  screen.printRaw(all);  // rows 1–4 hold bytes 0–79, 80–159, 160–239, 240–255
  std::string expected;
  for (int b = 0; b < 256; ++b) {
    expected += utf8(cp437::Glyph(static_cast<unsigned char>(b)));
    if (b % 80 == 79) expected += '\n';
  }
  expected += "\n\f\n";
  const std::string frame = RenderFrame(screen);
  EXPECT_EQ(frame, expected);
  for (unsigned char c : frame)
    EXPECT_TRUE(c >= 32 || c == '\n' || c == '\f') << "control byte " << int(c);
}

TEST(StreamFrame, NulCellsAreBlanksAndTrimmed) {
  Screen screen;
  screen.printRaw(std::string("a\0b\0\0", 5));
  EXPECT_EQ(RenderFrame(screen), "a b\n\f\n");
}

TEST(StreamTerminal, ReadsLinesInEveryLineEndForm) {
  std::istringstream in("lf\ncrlf\r\ncr\rcr2\r\r\nlast");
  std::ostringstream out;
  StreamTerminal terminal(in, out);
  Screen screen;
  std::vector<std::string> lines;
  while (auto line = terminal.readLine(screen)) lines.push_back(*line);
  EXPECT_EQ(lines, (std::vector<std::string>{"lf", "crlf", "cr", "cr2", "", "last"}));
  EXPECT_EQ(terminal.readLine(screen), std::nullopt);
  EXPECT_EQ(out.str(), "");  // reading writes no frame
}

TEST(StreamTerminal, EmptyLinesAndEndOfInput) {
  std::istringstream in("\n\r\n");
  std::ostringstream out;
  StreamTerminal terminal(in, out);
  Screen screen;
  EXPECT_EQ(terminal.readLine(screen), std::string());
  EXPECT_EQ(terminal.readLine(screen), std::string());
  EXPECT_EQ(terminal.readLine(screen), std::nullopt);
}

TEST(StreamTerminal, EchoesTheAnswerIntoTheScreenWithWrap) {
  std::istringstream in("Hello\n" + std::string(10, 'z') + "\n");
  std::ostringstream out;
  StreamTerminal terminal(in, out);
  Screen screen;
  screen.printRaw("? ");
  ASSERT_EQ(terminal.readLine(screen), "Hello");
  EXPECT_EQ(screen.rowText(1), "? Hello");
  EXPECT_EQ(screen.col(), 8);
  screen.locate(2, 75);
  ASSERT_TRUE(terminal.readLine(screen));
  EXPECT_EQ(screen.rowText(2), std::string(74, ' ') + "zzzzzz");
  EXPECT_EQ(screen.rowText(3), "zzzz");
}

TEST(StreamTerminal, KeyWaitTakesOneKeyPress) {
  std::istringstream in("\nxy\r\n\r\nanswer\n");
  std::ostringstream out;
  StreamTerminal terminal(in, out);
  Screen screen;
  EXPECT_TRUE(terminal.waitKey(screen));  // the empty line
  EXPECT_TRUE(terminal.waitKey(screen));  // x
  EXPECT_EQ(terminal.readLine(screen), "y");
  EXPECT_TRUE(terminal.waitKey(screen));  // CR LF: one key
  EXPECT_EQ(terminal.readLine(screen), "answer");
  EXPECT_FALSE(terminal.waitKey(screen));
  EXPECT_EQ(screen.rowText(1), "yanswer");  // key presses are not echoed
}

TEST(StreamTerminal, WritesFramesAtInputWaitsAndAtTheEnd) {
  std::istringstream in;
  std::ostringstream out;
  StreamTerminal terminal(in, out);
  std::vector<std::string> waits;
  terminal.onWait = [&waits](const Screen& s) { waits.push_back(s.rowText(1)); };
  Screen screen;
  screen.print("busy");
  terminal.present(screen, false);
  EXPECT_EQ(out.str(), "");
  EXPECT_TRUE(waits.empty());
  terminal.present(screen, true);
  screen.print(" done");
  terminal.finish(screen);
  EXPECT_EQ(out.str(), "busy\n\f\nbusy done\n\f\n");
  EXPECT_EQ(waits, std::vector<std::string>{"busy"});
  EXPECT_TRUE(terminal.redirected());
}

TEST(StreamTerminal, ConsoleAnswersAndEndOfInput) {
  std::istringstream in("12\n");
  std::ostringstream out;
  StreamTerminal terminal(in, out);
  Console console(terminal, [] { return 0.0f; });
  EXPECT_EQ(console.inputNumber("Count", true), 12.0f);
  EXPECT_EQ(out.str(), "Count?\n\f\n");
  try {
    console.inputNumber("Again", true);
    FAIL() << "end of input must end the dialogue";
  } catch (const FatalError& e) {
    EXPECT_EQ(e.message(), msg::InputPastEnd);
  }
  EXPECT_EQ(console.screen().rowText(1), "Count? 12");
  EXPECT_EQ(console.screen().rowText(2), "Again?");
}

}  // namespace
}  // namespace errscope
