// The real program's epilogue on terminals of the Russian character sets:
// with the locale of each (made here with localedef into a folder of the
// test's own), the epilogue after Esc arrives in the set's own bytes, and
// with a locale of plain ASCII in UTF-8.
#include <gtest/gtest.h>

#include <iconv.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "e2e/program_run.h"
#include "support/epilogue.h"

namespace {

namespace fs = std::filesystem;
using e2e::ReadFile;
using e2e::Shell;

// `bytes` of `charset` as UTF-8, through iconv; nothing when they are not
// text of that set.
std::optional<std::string> ToUtf8(const std::string& bytes, const char* charset) {
  const iconv_t convert = iconv_open("UTF-8", charset);
  if (convert == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string in = bytes;
  std::string out(in.size() * 4 + 16, '\0');
  char* from = in.data();
  char* to = out.data();
  std::size_t left = in.size(), room = out.size();
  const std::size_t done = iconv(convert, &from, &left, &to, &room);
  iconv_close(convert);
  if (done == static_cast<std::size_t>(-1)) return std::nullopt;
  out.resize(out.size() - room);
  return out;
}

class TerminalCharsets : public e2e::ProgramTest {};

TEST_F(TerminalCharsets, TheEpilogueComesInTheLocalesOwnSetOrInUtf8) {
  struct Case {
    const char* locale;   // LC_ALL
    const char* charmap;  // the set localedef makes it of; nullptr: one of the system's
    const char* shownIn;  // the set the epilogue must come in
  };
  const std::vector<Case> cases = {
      {"ru_RU.KOI8-R", "KOI8-R", "KOI8-R"}, {"ru_RU.CP1251", "CP1251", "CP1251"},
      {"ru_RU.IBM866", "IBM866", "IBM866"}, {"C", nullptr, "UTF-8"},
      {"C.UTF-8", nullptr, "UTF-8"},
  };
  const fs::path locales = dir_ / "locales";
  fs::create_directories(locales);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    if (c.charmap) {
      int made = -1;
      Shell(std::string("localedef -i ru_RU -f ") + c.charmap + " " +
                (locales / c.locale).string() + " 2>&1",
            &made);
      if (made != 0) {
        // Only where the locales' sources are installed (the locales package).
        std::printf("%s left out: localedef cannot make it here\n", c.locale);
        continue;
      }
    }
    Start({{"LOCPATH", locales.string()},
           {"LC_ALL", c.locale},
           {"LANG", ""},
           {"SDL_AUDIODRIVER", "dummy"}});
    ASSERT_FALSE(ProgramWindow().empty()) << "no window";
    // The game under way: its first picture shown.
    ASSERT_TRUE(AwaitFrames(1)) << "no frame shown";
    Shell("xdotool key Escape");
    EXPECT_EQ(e2e::WaitFor(pid_, std::chrono::seconds(20)), 0);
    pid_ = -1;
    const std::string out = ReadFile(dir_ / "out.txt");
    const std::optional<std::string> utf8 = ToUtf8(out, c.shownIn);
    ASSERT_TRUE(utf8.has_value()) << "not text of " << c.shownIn;
    EXPECT_EQ(testing_support::CheckEpilogue(*utf8, testing_support::Ending::Esc), "")
        << "in " << c.shownIn << ":\n"
        << *utf8;
    if (std::string(c.shownIn) != "UTF-8") {
      // Not UTF-8 that happens to be text of the set too.
      EXPECT_NE(ToUtf8(out, "UTF-8"), utf8) << "the epilogue came in UTF-8";
    }
  }
}

}  // namespace
