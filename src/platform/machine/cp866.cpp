// Code page 866 to UTF-8 through iconv, and CR LF to the host's line end.
#include "platform/machine/cp866.h"

#include <iconv.h>

#include <cerrno>

namespace pc {

std::string Cp866ToUtf8(std::string_view cp866) {
  static thread_local iconv_t cd = iconv_open("UTF-8", "CP866");
  std::string out;
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    // No converter on this host: ASCII passes, the rest shows as '?'.
    for (const char c : cp866) out += static_cast<unsigned char>(c) < 0x80 ? c : '?';
    return out;
  }
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  out.resize(cp866.size() * 3 + 4);
  char* in = const_cast<char*>(cp866.data());
  std::size_t inLeft = cp866.size();
  char* o = out.data();
  std::size_t outLeft = out.size();
  while (inLeft > 0) {
    if (iconv(cd, &in, &inLeft, &o, &outLeft) == static_cast<std::size_t>(-1)) {
      if (errno == E2BIG) break;  // cannot happen: 3 bytes a character is room enough
      // A byte without a character: show it as '?' and go on.
      *o++ = '?';
      --outLeft;
      ++in;
      --inLeft;
    }
  }
  out.resize(out.size() - outLeft);
  return out;
}

std::string TerminalText::Feed(std::string_view cp866) {
  std::string bytes;
  bytes.reserve(cp866.size() + 1);
  for (const char c : cp866) {
    if (heldCr_) {
      heldCr_ = false;
      if (c == '\n') {
        bytes += '\n';
        continue;
      }
      bytes += '\r';
    }
    if (c == '\r') {
      heldCr_ = true;
      continue;
    }
    bytes += c;
  }
  return Cp866ToUtf8(bytes);
}

std::string TerminalText::Flush() {
  if (!heldCr_) return {};
  heldCr_ = false;
  return "\r";
}

}  // namespace pc
