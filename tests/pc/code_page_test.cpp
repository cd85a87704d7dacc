// Tests of the PC's character set and of the host's UTF-8: code page 866
// both ways, held against the host's own converter, and the one UTF-8
// decoder and encoder of the program.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "support/cp866_bytes.h"

#include <cp866.h>
#include <utf8.h>

namespace pc {
namespace {

// Checks the conversions between bytes, code points and UTF-8 by going there and back. Each code
// page byte becomes a code point and then UTF-8, which a separate converter must turn back into
// the same byte. That path relies on AppendUtf8, which the last test checks at its length
// boundaries together with DecodeUtf8.
TEST(Cp866, EveryByteHasTheCharacterTheHostsConverterGivesAndBack) {
  // The counter is an int because an 8-bit one would wrap from 255 to 0 and never end the loop.
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    const auto byte = static_cast<std::uint8_t>(b);
    std::string utf8;
    AppendUtf8(utf8, Cp866ToUnicode(byte));
    // The length is given explicitly so that byte 0 makes a string of one NUL and not an empty
    // one.
    EXPECT_EQ(testing_support::Cp866(utf8), std::string(1, static_cast<char>(byte)));
    EXPECT_EQ(UnicodeToCp866(Cp866ToUnicode(byte)), byte);
  }
}

TEST(Cp866, CharactersOutsideTheCodePageHaveNoByte) {
  for (const char32_t c : {U'€', U'α', U'Ä', U'\u2028', U'\U0001F95A'}) {
    EXPECT_EQ(UnicodeToCp866(c), std::nullopt) << static_cast<std::uint32_t>(c);
  }
}

TEST(Cp866Text, TurnsUtf8IntoTheCodePagesBytesWhileCompiling) {
  constexpr Cp866Text kText{"Ёж: ░ №1"};
  // Eight characters make eight bytes, with no terminator counted, though the same text takes 14
  // bytes in UTF-8.
  static_assert(kText.view().size() == 8);
  EXPECT_EQ(std::string(kText.view()), testing_support::Cp866("Ёж: ░ №1"));
}

TEST(Utf8, DecodesEveryLengthAndRefusesWhatIsNoCharacter) {
  struct Case {
    const char* what;
    std::string text;
    std::size_t at;
    char32_t code;
    std::size_t length;  // 0: no character
  };
  const Case cases[] = {
      {"ASCII", "a", 0, U'a', 1},
      {"NUL", std::string(1, '\0'), 0, 0, 1},
      {"two bytes", "\xD0\xAF", 0, U'Я', 2},
      {"three bytes", "\xE2\x84\x96", 0, U'№', 3},
      {"four bytes", "\xF0\x9F\xA5\x9A", 0, 0x1F95A, 4},
      {"the last code point", "\xF4\x8F\xBF\xBF", 0, 0x10FFFF, 4},
      {"after other text", "ab\xD1\x91", 2, U'ё', 2},
      {"cut short", "\xD0", 0, 0, 0},
      {"cut short by the end", "\xE2\x84", 0, 0, 0},
      {"a continuation byte missing", "\xE2(\x96", 0, 0, 0},
      {"a lone continuation byte", "\x80", 0, 0, 0},
      {"a lead byte of five", "\xF8\x88\x80\x80\x80", 0, 0, 0},
      {"overlong NUL", "\xC0\x80", 0, 0, 0},
      {"overlong slash", "\xE0\x80\xAF", 0, 0, 0},
      {"overlong in four", "\xF0\x8F\xBF\xBF", 0, 0, 0},
      {"a surrogate", "\xED\xA0\x80", 0, 0, 0},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Utf8Char got = DecodeUtf8(c.text, c.at);
    // Only the length tells failure from success: a real NUL also has code 0, but its length is 1.
    EXPECT_EQ(got.length, c.length);
    if (c.length != 0) {
      EXPECT_EQ(static_cast<std::uint32_t>(got.code), static_cast<std::uint32_t>(c.code));
    }
  }
}

TEST(Utf8, EncodesWhatItDecodesAtEveryLengthsEdge) {
  // The values sit on both sides of each change of length, and of the surrogate gap from 0xD800 to
  // 0xDFFF. For example, 0x7FF takes two bytes and 0x800 three.
  for (const char32_t c :
       {0x00u, 0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xD7FFu, 0xE000u, 0xFFFFu, 0x10000u, 0x10FFFFu}) {
    SCOPED_TRACE(static_cast<std::uint32_t>(c));
    std::string text;
    AppendUtf8(text, c);
    const std::size_t expected = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    ASSERT_EQ(text.size(), expected);
    const Utf8Char back = DecodeUtf8(text, 0);
    EXPECT_EQ(back.length, expected);
    EXPECT_EQ(static_cast<std::uint32_t>(back.code), static_cast<std::uint32_t>(c));
  }
}

}  // namespace
}  // namespace pc
