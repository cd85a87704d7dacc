// The character set the terminal shows its text in, as the locale says
// (LC_ALL, LC_CTYPE, LANG), and the text screen's UTF-8 put into it: a
// Russian terminal of KOI8-R, CP1251 or CP866 sees the epilogue in its own
// bytes.  A locale whose set cannot show Cyrillic (ASCII, "C", a Western
// set) gets UTF-8, which most terminals show whatever they say.
#pragma once

#include <iconv.h>

#include <string>
#include <string_view>

namespace pc {

// The locale's character set, as nl_langinfo(CODESET) names it once
// setlocale(LC_CTYPE, "") has read the environment ("UTF-8", "KOI8-R",
// "ANSI_X3.4-1968"); the program's own locale is left as it was.
std::string LocaleCodeset();

// The set to write the text screen in on a terminal of `codeset`: the
// codeset itself when iconv knows it and it has the Cyrillic letters,
// otherwise "UTF-8".
std::string TerminalCharset(std::string_view codeset);

// TerminalCharset(LocaleCodeset()), found out at the first call, which is
// best made before the process starts other threads (setlocale is not
// safe beside them).
const std::string& LocaleTerminalCharset();

// UTF-8 text into a character set, through iconv.  A character the set
// does not have becomes "?".
class TextEncoder {
 public:
  // UTF-8 or a set iconv does not know: the text stays as it is.
  explicit TextEncoder(const std::string& charset);
  ~TextEncoder();
  TextEncoder(const TextEncoder&) = delete;
  TextEncoder& operator=(const TextEncoder&) = delete;

  // Whether the text is put into another set (iconv knows it).
  bool Converts() const { return convert_ != reinterpret_cast<iconv_t>(-1); }
  // Whole UTF-8 characters in, the set's bytes out.
  std::string FromUtf8(std::string_view utf8);

 private:
  iconv_t convert_ = reinterpret_cast<iconv_t>(-1);
};

}  // namespace pc
