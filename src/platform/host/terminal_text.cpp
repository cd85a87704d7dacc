// Code page 866 to UTF-8, CR LF to the host's line end, a line at a time.
#include "platform/host/terminal_text.h"

#include <cp866.h>
#include <utf8.h>

namespace pc {

std::string Cp866ToUtf8(std::string_view cp866) {
  std::string out;
  out.reserve(cp866.size());
  // Where char is signed, bytes from 0x80 up are negative, so the cast restores 128 to 255 before
  // the lookup.
  for (const char c : cp866) AppendUtf8(out, Cp866ToUnicode(static_cast<std::uint8_t>(c)));
  return out;
}

std::string TerminalText::Feed(std::string_view cp866) {
  std::string bytes;
  // The extra byte is for a CR held over from the previous call.
  bytes.reserve(cp866.size() + 1);
  for (const char c : cp866) {
    if (heldCr_) {
      heldCr_ = false;
      if (c == '\n') {
        bytes += '\n';
        continue;
      }
      // No LF followed, so the held CR is real output; `c` is still examined below, so CR CR LF
      // gives "\r\n".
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

void TerminalWriter::Write(std::string_view cp866) {
  const std::string utf8 = text_.Feed(cp866);
  std::fwrite(utf8.data(), 1, utf8.size(), out_);
  if (utf8.find('\n') != std::string::npos) std::fflush(out_);
}

// Also run by the destructor, so `out_` must still be open then; a repeated call writes no second
// CR.
void TerminalWriter::Finish() {
  const std::string rest = text_.Flush();
  std::fwrite(rest.data(), 1, rest.size(), out_);
  std::fflush(out_);
}

}  // namespace pc
