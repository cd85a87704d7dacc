// Tests of the text screen as host text: code page 866 bytes to UTF-8,
// and the line end CR LF turned into "\n" even when it is split between
// two writes.
#include "host/common/terminal_text.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace pc {
namespace {

std::string Bytes(int from, int to) {
  std::string s;
  for (int b = from; b <= to; ++b) s += static_cast<char>(b);
  return s;
}

TEST(Cp866ToUtf8, AsciiPassesUnchanged) {
  const std::string ascii = Bytes(0x00, 0x7F);
  EXPECT_EQ(Cp866ToUtf8(ascii), ascii);
  EXPECT_EQ(Cp866ToUtf8(""), "");
}

TEST(Cp866ToUtf8, UpperHalfGivesCyrillicLettersAndBoxDrawing) {
  // The code page's upper half, row by row, as UTF-8 text.
  struct Row {
    int from, to;
    const char* utf8;
  };
  constexpr std::array<Row, 5> kRows = {{
      {0x80, 0x9F, "АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ"},
      {0xA0, 0xAF, "абвгдежзийклмноп"},
      {0xB0, 0xDF, "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"},
      {0xE0, 0xEF, "рстуфхцчшщъыьэюя"},
      {0xF0, 0xFF, "ЁёЄєЇїЎў°∙·√№¤■\xC2\xA0"},  // the last: no-break space
  }};
  std::string all, allUtf8;
  for (const Row& r : kRows) {
    SCOPED_TRACE(testing::Message() << std::hex << r.from << "-" << r.to);
    EXPECT_EQ(Cp866ToUtf8(Bytes(r.from, r.to)), r.utf8);
    all += Bytes(r.from, r.to);
    allUtf8 += r.utf8;
  }
  // Mixed with ASCII in one text, as the epilogue writes it.
  EXPECT_EQ(Cp866ToUtf8("\x82\xae\xab\xaa \x8f\xae\xa9\xac\xa0\xab \r\n"), "Волк Поймал \r\n");
  EXPECT_EQ(Cp866ToUtf8(all), allUtf8);
}

TEST(TerminalText, CrLfBecomesTheHostLineEnd) {
  struct Feed {
    std::string in;
    std::string out;  // what Feed gives back for it
  };
  struct Case {
    const char* name;
    std::vector<Feed> feeds;
    std::string flushed;
  };
  const std::vector<Case> kCases = {
      {"one line", {{"abc\r\n", "abc\n"}}, ""},
      {"two lines", {{"a\r\nb\r\n", "a\nb\n"}}, ""},
      {"split between the CR and the LF", {{"abc\r", "abc"}, {"\ndef", "\ndef"}}, ""},
      {"the LF alone in its write", {{"\r", ""}, {"\n", "\n"}}, ""},
      {"a lone CR stays", {{"a\rb", "a\rb"}}, ""},
      {"a lone CR at the end of a write", {{"a\r", "a"}, {"b", "\rb"}}, ""},
      {"a CR at the very end", {{"x\r", "x"}}, "\r"},
      {"CR CR LF", {{"a\r\r\n", "a\r\n"}}, ""},
      {"a lone LF stays", {{"a\nb", "a\nb"}}, ""},
      {"LF CR", {{"\n\r", "\n"}, {"x", "\rx"}}, ""},
      {"an empty write keeps the held CR", {{"\r", ""}, {"", ""}, {"\n", "\n"}}, ""},
      {"code page 866 around a split line end", {{"\x8f\r", "П"}, {"\n\xa0", "\nа"}}, ""},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    TerminalText t;
    for (std::size_t i = 0; i < k.feeds.size(); ++i) {
      EXPECT_EQ(t.Feed(k.feeds[i].in), k.feeds[i].out) << "write " << i;
    }
    EXPECT_EQ(t.Flush(), k.flushed);
    EXPECT_EQ(t.Flush(), "") << "a second flush has nothing left";
  }
}

}  // namespace
}  // namespace pc
