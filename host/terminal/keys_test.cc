#include "host/terminal/keys.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <clocale>
#include <string>
#include <vector>

namespace tarvelin {
namespace {

KeyText Ext(int scan) { return ExtendedKey(scan); }
KeyText Ch(char c) { return KeyText(1, c); }

// Every key the decoder gives for `bytes` fed at once: first while the
// bytes are fresh, then after the escape wait has passed.
std::vector<KeyText> Decode(const std::string& bytes) {
  KeyDecoder decoder;
  decoder.Feed(bytes, 1000);
  std::vector<KeyText> keys;
  for (const Millis now : {Millis{1000}, Millis{1000 + kEscapeWait}}) {
    while (auto key = decoder.Take(now)) keys.push_back(*key);
  }
  return keys;
}

TEST(KeyDecoder, EveryKeyOfTheTable) {
  struct Case {
    std::string bytes;
    std::vector<KeyText> keys;
  };
  const std::vector<Case> cases = {
      {"a", {Ch('a')}},
      {"\r", {Ch('\r')}},
      {"\x03", {Ch('\x03')}},
      {"\x1b", {Ch('\x1b')}},
      {"\x1bOP", {Ext(59)}},
      {"\x1bOQ", {Ext(60)}},
      {"\x1bOR", {Ext(61)}},
      {"\x1bOS", {Ext(62)}},
      {"\x1b[15~", {Ext(63)}},
      {"\x1b[17~", {Ext(64)}},
      {"\x1b[18~", {Ext(65)}},
      {"\x1b[19~", {Ext(66)}},
      {"\x1b[20~", {Ext(67)}},
      {"\x1b[21~", {Ext(68)}},
      {"\x1b[23~", {Ext(133)}},
      {"\x1b[24~", {Ext(134)}},
      {"\x1b[11~", {Ext(59)}},
      {"\x1b[12~", {Ext(60)}},
      {"\x1b[13~", {Ext(61)}},
      {"\x1b[14~", {Ext(62)}},
      {"\x1b[[A", {Ext(59)}},
      {"\x1b[[E", {Ext(63)}},
      {"\x1b[H", {Ext(71)}},
      {"\x1b[1~", {Ext(71)}},
      {"\x1bOH", {Ext(71)}},
      {"\x1b[A", {Ext(72)}},
      {"\x1bOA", {Ext(72)}},
      {"\x1b[5~", {Ext(73)}},
      {"\x1b[D", {Ext(75)}},
      {"\x1b[C", {Ext(77)}},
      {"\x1b[F", {Ext(79)}},
      {"\x1b[4~", {Ext(79)}},
      {"\x1b[B", {Ext(80)}},
      {"\x1b[6~", {Ext(81)}},
      {"\x1b[2~", {Ext(82)}},
      {"\x1b[3~", {Ext(83)}},
      {"\x1b[1;5A", {Ext(72)}},
      {"\x1bx", {Ext(45)}},
      {"\x1bQ", {Ext(16)}},
      // Unknown sequences are taken whole and give the empty text.
      {"\x1b[99~", {""}},
      {"\x1b[0~", {""}},
      {"\x1b[?1;2c", {""}},
      // A number with something else before the "~" is no key of the table.
      {"\x1b[5?~", {""}},
      {"\x1b[5;5~", {Ext(73)}},
      {"\x1b[200~x", {"", Ch('x')}},
      {"\x1bOZ", {""}},
      {"\x1b[[Z", {""}},
      // "@" and "~" are the first and last final bytes of a sequence.
      {"\x1b[@x", {"", Ch('x')}},
      {"\x1b[1@x", {"", Ch('x')}},
      // A sequence cut short by a control byte ends there.
      {"\x1b[1\r", {"", Ch('\r')}},
      // ESC before another ESC or a control byte stands for itself; with a digit or a blank
      // after it the pair gives the empty text, not Escape.
      {"\x1b\x1b", {Ch('\x1b'), Ch('\x1b')}},
      {"\x1b\r", {Ch('\x1b'), Ch('\r')}},
      {"\x1b\x1f", {Ch('\x1b'), Ch('\x1f')}},
      {"\x1b"
       "1",
       {""}},
      {"\x1b ", {""}},
      // Alt and a digit is the pair alone: the Escape after it is a key of its own.
      {"\x1b"
       "1\x1b",
       {"", Ch('\x1b')}},
      {"\x1b\x1b[A", {Ch('\x1b'), Ext(72)}},
      {"ab\x1b", {Ch('a'), Ch('b'), Ch('\x1b')}},
      // UTF-8 characters give their code page 437 byte, or nothing.
      {"\xc3\xa9", {Ch('\x82')}},
      {"\xe2\x94\x80", {Ch('\xc4')}},
      {"\xe2\x82\xac", {""}},
      {"\xff", {""}},
      {"\xc3", {""}},
      // A character cut short by an ASCII byte ends there, and the byte is a key of its own.
      {"\xc3\x1b", {"", Ch('\x1b')}},
      {"\xe2\x94"
       "a",
       {"", Ch('a')}},
      // Only the shortest form of a character is read: an overlong form, a surrogate or a code
      // past U+10FFFF is refused at its lead, and each byte after it is then a stray one.
      {"\xe0\x81\x81", {"", "", ""}},
      {"\xe0\x9f\xbf", {"", "", ""}},
      {"\xe0\xa0\x80", {""}},
      {"\xed\x9f\xbf", {""}},
      {"\xed\xa0\x80", {"", "", ""}},
      {"\xf0\x8f\xbf\xbf", {"", "", "", ""}},
      {"\xf0\x90\x80\x80", {""}},
      {"\xf4\x8f\xbf\xbf", {""}},
      {"\xf4\x90\x80\x80", {"", "", "", ""}},
      {"\xc1\x81", {"", ""}},
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(c.bytes), c.keys) << testing::PrintToString(c.bytes);
}

// Alt + every ASCII letter, in either case, in locales whose case mapping of
// I is not ASCII's: tr_TR.UTF-8 keeps 'I', ISO-8859-9 maps it to 0xFD.
TEST(KeyDecoder, AltLettersFollowAsciiInATurkishLocale) {
  constexpr int kScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                             49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
  setenv("LOCPATH", TARVELIN_TEST_LOCPATH, 1);
  for (const char* locale : {"tr_TR.UTF-8", "tr_TR.ISO-8859-9"}) {
    SCOPED_TRACE(locale);
    if (std::setlocale(LC_ALL, locale) == nullptr) {
      unsetenv("LOCPATH");
      GTEST_SKIP() << locale << " not found in " << TARVELIN_TEST_LOCPATH
                   << " (is localedef there?)";
    }
    for (int letter = 0; letter < 26; ++letter) {
      EXPECT_EQ(Decode(std::string("\x1b") + static_cast<char>('a' + letter)),
                std::vector{Ext(kScan[letter])});
      EXPECT_EQ(Decode(std::string("\x1b") + static_cast<char>('A' + letter)),
                std::vector{Ext(kScan[letter])});
    }
    // Letters beyond ASCII are no Alt keys, whatever the locale calls them.
    EXPECT_EQ(Decode("\x1b\xfd"), std::vector<KeyText>{""});
    EXPECT_EQ(Decode("\x1b\xdd"), std::vector<KeyText>{""});
  }
  std::setlocale(LC_ALL, "C");
  unsetenv("LOCPATH");
}

TEST(KeyDecoder, LoneEscapeWaitsFiftyMilliseconds) {
  KeyDecoder decoder;
  decoder.Feed("\x1b", 100);
  EXPECT_EQ(decoder.Take(100), std::nullopt);
  EXPECT_EQ(decoder.Take(149), std::nullopt);
  EXPECT_EQ(decoder.Deadline(), Millis{150});
  EXPECT_EQ(decoder.Take(150), Ch('\x1b'));
  EXPECT_FALSE(decoder.Deadline().has_value());
}

TEST(KeyDecoder, SequenceSplitAcrossReadsIsOneKey) {
  KeyDecoder decoder;
  decoder.Feed("\x1b", 100);
  EXPECT_EQ(decoder.Take(140), std::nullopt);
  decoder.Feed("[", 140);
  EXPECT_EQ(decoder.Take(180), std::nullopt);  // 40 ms since the last byte
  decoder.Feed("2", 180);
  decoder.Feed("4~", 200);
  EXPECT_EQ(decoder.Take(200), Ext(134));
}

TEST(KeyDecoder, KeysAlreadyWaitingAreDueAtOnce) {
  KeyDecoder decoder;
  decoder.Feed("ab\x1b", 100);
  EXPECT_EQ(decoder.Take(100), Ch('a'));
  EXPECT_EQ(decoder.Deadline(), Millis{0});
  EXPECT_EQ(decoder.Take(100), Ch('b'));
  EXPECT_EQ(decoder.Deadline(), Millis{150});
  decoder.Discard();
  EXPECT_EQ(decoder.Take(1000), std::nullopt);
}

}  // namespace
}  // namespace tarvelin
