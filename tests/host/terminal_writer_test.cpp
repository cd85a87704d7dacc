// The text screen on the terminal: code page 866 to UTF-8 and CR LF to the
// host's line end, however the program splits its writes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/host/terminal_text.h"

namespace pc {
namespace {

// What the terminal receives for a series of writes.
std::string Shown(const std::vector<std::string>& writes) {
  char* buffer = nullptr;
  std::size_t size = 0;
  std::FILE* out = open_memstream(&buffer, &size);
  {
    TerminalWriter text(out);
    for (const std::string& w : writes) text.Write(w);
  }
  std::fclose(out);
  std::string shown(buffer, size);
  std::free(buffer);
  return shown;
}

TEST(TerminalWriter, WritesUtf8WithTheHostLineEnd) {
  struct Case {
    const char* name;
    std::vector<std::string> writes;
    std::string shown;
  };
  const Case cases[] = {
      {"plain line", {"Runtime error 002 at 1A2B:0010.\r\n"}, "Runtime error 002 at 1A2B:0010.\n"},
      {"line end written apart", {"^C", "\r\n"}, "^C\n"},
      {"CR and LF written apart", {"Score 5\r", "\n", "next"}, "Score 5\nnext"},
      // "Яйцехват" and box-drawing bytes of code page 866.
      {"Cyrillic", {"\x9F\xA9\xE6\xA5\xE5\xA2\xA0\xE2\r\n"}, "Яйцехват\n"},
      {"box drawing", {"\xC9\xCD\xBB"}, "╔═╗"},
      {"lone LF", {"a\nb"}, "a\nb"},
      {"lone CR returns the cursor", {"ab\rc"}, "ab\rc"},
      {"two CRs then LF", {"x\r\r\n"}, "x\r\n"},
      {"CR at the very end is kept", {"end\r"}, "end\r"},
      {"empty lines", {"\r\n\r\n"}, "\n\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Shown(c.writes), c.shown) << c.name;
  }
}

TEST(TerminalWriter, EveryLineIsOnTheTerminalWhenItEnds) {
  char* buffer = nullptr;
  std::size_t size = 0;
  std::FILE* out = open_memstream(&buffer, &size);
  TerminalWriter text(out);
  text.Write("\x8F\xE0\xA8\xA2\xA5\xE2\r\n");  // "Привет"
  // open_memstream's buffer and size are brought up to date by a flush.
  EXPECT_EQ(std::string(buffer, size), "Привет\n");
  text.Finish();
  std::fclose(out);
  std::free(buffer);
}

}  // namespace
}  // namespace pc
