// The text screen in the terminal's own character set: which set a
// locale's codeset gives, and the bytes a line of the game's text becomes
// in each (written out here from the sets' tables, not through iconv).
#include "host/common/terminal_charset.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/common/terminal_text.h"

namespace pc {
namespace {

// "Яйцехват" and a line end, as the program writes it (code page 866).
const std::string kTitleCp866 = "\x9F\xA9\xE6\xA5\xE5\xA2\xA0\xE2\r\n";

// What the terminal receives for the program's bytes in `charset`.
std::string Shown(const std::string& cp866, const std::string& charset) {
  char* buffer = nullptr;
  std::size_t size = 0;
  std::FILE* out = open_memstream(&buffer, &size);
  {
    TerminalWriter text(out, stderr, charset);
    text.Write(cp866);
  }
  std::fclose(out);
  std::string shown(buffer, size);
  std::free(buffer);
  return shown;
}

TEST(TerminalCharset, ALocaleThatCanShowCyrillicGetsItsOwnBytesAndAnyOtherUtf8) {
  struct Case {
    const char* codeset;  // as nl_langinfo(CODESET) names it
    const char* charset;  // what the text screen is written in
    std::string title;    // "Яйцехват\n" in it
  };
  const std::string utf8 = "\xD0\xAF\xD0\xB9\xD1\x86\xD0\xB5\xD1\x85\xD0\xB2\xD0\xB0\xD1\x82\n";
  const Case cases[] = {
      {"UTF-8", "UTF-8", utf8},
      {"KOI8-R", "KOI8-R", "\xF1\xCA\xC3\xC5\xC8\xD7\xC1\xD4\n"},
      {"CP1251", "CP1251", "\xDF\xE9\xF6\xE5\xF5\xE2\xE0\xF2\n"},
      {"IBM866", "IBM866", "\x9F\xA9\xE6\xA5\xE5\xA2\xA0\xE2\n"},
      {"CP866", "CP866", "\x9F\xA9\xE6\xA5\xE5\xA2\xA0\xE2\n"},
      {"ISO-8859-5", "ISO-8859-5", "\xCF\xD9\xE6\xD5\xE5\xD2\xD0\xE2\n"},
      // Sets without Cyrillic, and none at all: UTF-8.
      {"ANSI_X3.4-1968", "UTF-8", utf8},
      {"ISO-8859-1", "UTF-8", utf8},
      {"", "UTF-8", utf8},
      {"NO-SUCH-SET", "UTF-8", utf8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codeset);
    const std::string charset = TerminalCharset(c.codeset);
    EXPECT_EQ(charset, c.charset);
    EXPECT_EQ(Shown(kTitleCp866, charset), c.title);
  }
}

TEST(TerminalCharset, ACharacterTheSetLacksIsAQuestionMarkAndTheRestGoesOn) {
  struct Case {
    const char* charset;
    std::string cp866;
    std::string shown;
  };
  const Case cases[] = {
      // Box drawing "╔═╗" then "Ая": CP1251 has no box drawing, KOI8-R has.
      {"CP1251", "\xC9\xCD\xBB\x80\xEF", "???\xC0\xFF"},
      {"KOI8-R", "\xC9\xCD\xBB\x80\xEF", "\xA5\xA0\xA8\xE1\xD1"},
      // Plain ASCII is the same in every set.
      {"KOI8-R", "Score 12\r\n", "Score 12\n"},
      {"CP1251", "Score 12\r\n", "Score 12\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.charset);
    EXPECT_EQ(Shown(c.cp866, c.charset), c.shown);
  }
}

TEST(TerminalCharset, TheLocaleIsReadFromTheEnvironmentAndLeftAsItWas) {
  const char* saved = std::getenv("LC_ALL");
  const std::string previous = saved ? saved : "";
  // The "C" locale is always there, and says ASCII.
  setenv("LC_ALL", "C", 1);
  EXPECT_EQ(LocaleCodeset(), "ANSI_X3.4-1968");
  EXPECT_EQ(TerminalCharset(LocaleCodeset()), "UTF-8");
  setenv("LC_ALL", "C.UTF-8", 1);
  EXPECT_EQ(LocaleCodeset(), "UTF-8");
  EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C");
  if (saved) {
    setenv("LC_ALL", previous.c_str(), 1);
  } else {
    unsetenv("LC_ALL");
  }
}

}  // namespace
}  // namespace pc
