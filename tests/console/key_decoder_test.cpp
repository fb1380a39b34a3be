// Bytes from the terminal -> key presses: multibyte characters of the locale,
// undecodable bytes, escape sequences and control keys.
#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

namespace errscope {
namespace {

// Feeds bytes to a KeyDecoder and compares the keys it hands out with those expected. The table
// tests set a locale first, then decode each case with a fresh decoder, letting the wait run out
// after every burst. The last two tests drive one decoder by hand, to mix in library keys, discard
// input and let keys pile up.
Key ch(char32_t c) { return {KeyKind::Character, c}; }
Key key(KeyKind kind) { return {kind}; }
const Key Other = key(KeyKind::Other);
const Key Bad = key(KeyKind::Undecodable);

// Sets LC_CTYPE for one test and puts the previous one back.
class CharacterType {
 public:
  // The name is copied into a string because a later setlocale call may overwrite the buffer it
  // points to. It must be read before the body changes the locale.
  explicit CharacterType(const char* name) : previous_(std::setlocale(LC_CTYPE, nullptr)) {
    // An unknown locale gives null and leaves the current one in force, so callers must check ok()
    // before relying on it.
    ok_ = std::setlocale(LC_CTYPE, name) != nullptr;
  }
  // The locale belongs to the whole process, so without this the next test would run under it.
  ~CharacterType() { std::setlocale(LC_CTYPE, previous_.c_str()); }
  bool ok() const { return ok_; }

 private:
  std::string previous_;
  bool ok_ = false;
};

struct Case {
  const char* name;
  std::vector<std::string> bursts;  // bytes arriving together; the wait runs out after each
  std::vector<Key> keys;
};

std::vector<Key> decode(const std::vector<std::string>& bursts) {
  KeyDecoder decoder;
  std::vector<Key> keys;
  for (const std::string& burst : bursts) {
    for (const char c : burst) decoder.feed(static_cast<unsigned char>(c));
    // Ends whatever is unfinished, so a burst never joins the next: ESC [ 1 then ~ in a second
    // burst gives Other and a plain ~, not one sequence.
    decoder.timeOut();
    EXPECT_FALSE(decoder.midKey());
    while (const auto k = decoder.take()) keys.push_back(*k);
  }
  return keys;
}

void run(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decode(c.bursts), c.keys);
  }
}

TEST(KeyDecoder, Utf8Locale) {
  const CharacterType utf8("C.UTF-8");
  // Systems may lack C.UTF-8, so its absence skips the test; the C locale below exists everywhere
  // and is asserted.
  if (!utf8.ok()) GTEST_SKIP() << "no C.UTF-8 locale";
  // A sequence runs to its final byte: in ESC [ ? 1 $ p x the p ends it, so x is a key of its own.
  // A byte that cuts a character or sequence short is not lost but decoded afresh, as the a after
  // C3 is.
  run({
      {"plain characters", {"a~"}, {ch('a'), ch('~')}},
      {"control keys",
       {"\r\n\x08\x7f\x01\x05\x15\x0b\t\x07"},
       {key(KeyKind::Enter), key(KeyKind::Enter), key(KeyKind::Backspace), key(KeyKind::Backspace),
        key(KeyKind::Home), key(KeyKind::End), key(KeyKind::EraseLine), key(KeyKind::EraseToEnd), Other, Other}},
      {"two- and three-byte characters", {"\xc3\xb6\xe2\x82\xac"}, {ch(U'ö'), ch(U'€')}},
      {"a run of stray continuation bytes is one undecodable key", {"\xb6\xb6\xb6" "a"}, {Bad, ch('a')}},
      {"a character cut short by the next byte", {"\xc3" "a"}, {Bad, ch('a')}},
      {"a character cut short by the wait", {"\xe2\x82", "a"}, {Bad, ch('a')}},
      {"a lead byte cut short by another lead byte", {"\xc3\xc3\xb6"}, {Bad, ch(U'ö')}},
      {"CSI sequence", {"\x1b[1~a"}, {Other, ch('a')}},
      {"CSI sequence with parameters and intermediates", {"\x1b[15;2~\x1b[?1$px"}, {Other, Other, ch('x')}},
      {"SS3 sequence", {"\x1bOPa"}, {Other, ch('a')}},
      {"a lone ESC", {"\x1b", "a"}, {Other, ch('a')}},
      {"ESC then a character (Alt-x)", {"\x1bx"}, {Other, ch('x')}},
      {"ESC then an escape sequence", {"\x1b\x1b[A"}, {Other, Other}},
      {"a sequence cut short by a control character", {"\x1b[1\r"}, {Other, key(KeyKind::Enter)}},
      {"a sequence cut short by the wait", {"\x1b[1", "~"}, {Other, ch('~')}},
  });
}

TEST(KeyDecoder, LocaleThatIsNotUtf8) {
  const CharacterType c("C");
  ASSERT_TRUE(c.ok());
  // Refusals count characters, not bytes: the eight bytes of the first case give five keys, with
  // C3 B6 and E2 82 AC one each.
  run({
      {"each UTF-8 character is one undecodable key", {"H\xc3\xb6he\xe2\x82\xac"}, {ch('H'), Bad, ch('h'), ch('e'), Bad}},
      {"a Latin-1 byte", {"\xf6" "a"}, {Bad, ch('a')}},
      {"escape sequences and control keys as in any locale", {"\x1b[4~\x7f"}, {Other, key(KeyKind::Backspace)}},
  });
}

TEST(KeyDecoder, LibraryKeysAndReset) {
  KeyDecoder decoder;
  decoder.feed(0x1b);
  decoder.feed('[');
  EXPECT_TRUE(decoder.midKey());
  decoder.feedKey(key(KeyKind::Left));  // ends the sequence in progress first
  EXPECT_FALSE(decoder.midKey());
  EXPECT_EQ(decoder.take(), Other);
  EXPECT_EQ(decoder.take(), key(KeyKind::Left));
  EXPECT_EQ(decoder.take(), std::nullopt);

  decoder.feed('a');
  decoder.feed(0x1b);
  // Must drop both the finished a and the pending ESC. If the ESC survived, the [ fed next would
  // start a sequence instead of coming out as a character.
  decoder.reset();  // typed ahead, then discarded
  EXPECT_FALSE(decoder.midKey());
  EXPECT_EQ(decoder.take(), std::nullopt);
  decoder.feed('[');
  EXPECT_EQ(decoder.take(), ch('['));
}

// The real terminal leaves keys in the decoder while its window is too
// small: however many come, across waits that run out and library keys, they
// are taken later in the order typed.
TEST(KeyDecoder, KeysNotTakenWaitInOrder) {
  KeyDecoder decoder;
  std::vector<Key> typed;
  for (int i = 0; i < 100000; ++i) {
    const auto c = static_cast<unsigned char>('a' + i % 26);
    decoder.feed(c);
    typed.push_back(ch(c));
    // Happens 100 times, adding three keys each, so 100,300 keys wait in all. The wait turns the
    // lone ESC into Other before Home is queued.
    if (i % 1000 == 0) {
      decoder.feed(0x1b);
      decoder.timeOut();
      decoder.feedKey(key(KeyKind::Home));
      decoder.feed('\r');
      typed.insert(typed.end(), {Other, key(KeyKind::Home), key(KeyKind::Enter)});
    }
  }
  std::vector<Key> taken;
  while (const auto k = decoder.take()) taken.push_back(*k);
  EXPECT_EQ(taken, typed);
}

}  // namespace
}  // namespace errscope
