// Code page 866 to UTF-8, CR LF to the host's line end, a line at a time.
#include "host/common/terminal_text.h"

#include <cp866.h>
#include <utf8.h>

namespace pc {

std::string Cp866ToUtf8(std::string_view cp866) {
  std::string out;
  out.reserve(cp866.size());
  for (const char c : cp866) AppendUtf8(out, Cp866ToUnicode(static_cast<std::uint8_t>(c)));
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

bool TerminalWriter::Put(std::string_view utf8) {
  if (failed_) return false;
  const std::string bytes = encoder_.FromUtf8(utf8);
  // Flushed at once: the run-time hands every write to the system as it
  // comes, and its error is the write's own.
  if (std::fwrite(bytes.data(), 1, bytes.size(), out_) != bytes.size() || std::fflush(out_) != 0) {
    failed_ = true;
  }
  return !failed_;
}

bool TerminalWriter::Write(std::string_view cp866) { return Put(text_.Feed(cp866)); }

void TerminalWriter::WriteStop(std::string_view cp866) {
  if (Write(cp866)) return;
  // The output failed: the message goes to the error stream, in a line of
  // its own.
  TerminalText apart;
  const std::string bytes = encoder_.FromUtf8(apart.Feed(cp866) + apart.Flush());
  std::fwrite(bytes.data(), 1, bytes.size(), errors_);
  std::fflush(errors_);
}

void TerminalWriter::Finish() { Put(text_.Flush()); }

}  // namespace pc
