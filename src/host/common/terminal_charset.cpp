// The locale's character set, and iconv into it.
#include "host/common/terminal_charset.h"

#include <langinfo.h>

#include <algorithm>
#include <cerrno>
#include <clocale>

namespace pc {
namespace {

const iconv_t kNone = reinterpret_cast<iconv_t>(-1);

bool IsUtf8(std::string_view charset) {
  return charset == "UTF-8" || charset == "utf-8" || charset == "UTF8" || charset == "utf8";
}

// The length of the UTF-8 character that starts with `lead` (1 for a byte
// that starts none).
std::size_t Utf8Length(unsigned char lead) {
  if (lead >= 0xf0 && lead < 0xf8) return 4;
  if (lead >= 0xe0) return lead < 0xf0 ? 3 : 1;
  if (lead >= 0xc0) return 2;
  return 1;
}

}  // namespace

std::string LocaleCodeset() {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const std::string saved = current ? current : "C";
  std::string codeset;
  if (std::setlocale(LC_CTYPE, "")) {
    const char* name = nl_langinfo(CODESET);
    codeset = name ? name : "";
  }
  std::setlocale(LC_CTYPE, saved.c_str());
  return codeset;
}

std::string TerminalCharset(std::string_view codeset) {
  if (codeset.empty() || IsUtf8(codeset)) return "UTF-8";
  // The title's letters, upper and lower case: a set that has them shows
  // every Cyrillic line of the game.
  TextEncoder encoder{std::string(codeset)};
  if (!encoder.Converts()) return "UTF-8";
  const std::string sample = encoder.FromUtf8("ЯЙЦЕХВАТяйцехватЁё");
  return sample.find('?') == std::string::npos ? std::string(codeset) : "UTF-8";
}

const std::string& LocaleTerminalCharset() {
  static const std::string charset = TerminalCharset(LocaleCodeset());
  return charset;
}

TextEncoder::TextEncoder(const std::string& charset) {
  if (!IsUtf8(charset)) convert_ = iconv_open(charset.c_str(), "UTF-8");
}

TextEncoder::~TextEncoder() {
  if (convert_ != kNone) iconv_close(convert_);
}

std::string TextEncoder::FromUtf8(std::string_view utf8) {
  if (convert_ == kNone) return std::string(utf8);
  std::string out;
  std::string in(utf8);
  char* from = in.data();
  std::size_t left = in.size();
  char buffer[256];
  while (left > 0) {
    char* to = buffer;
    std::size_t room = sizeof buffer;
    const std::size_t done = iconv(convert_, &from, &left, &to, &room);
    out.append(buffer, static_cast<std::size_t>(to - buffer));
    if (done != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
    // A character the set does not have (or bytes that are no UTF-8):
    // a question mark for it, and on after it.
    const std::size_t skip = std::min(left, Utf8Length(static_cast<unsigned char>(*from)));
    out += '?';
    from += skip;
    left -= skip;
  }
  // Back to the set's initial state (nothing for the sets here, whose
  // bytes stand alone).
  char* to = buffer;
  std::size_t room = sizeof buffer;
  iconv(convert_, nullptr, nullptr, &to, &room);
  out.append(buffer, static_cast<std::size_t>(to - buffer));
  return out;
}

}  // namespace pc
