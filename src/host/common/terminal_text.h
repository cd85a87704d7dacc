// The PC's text screen as text of the host: the program's code page 866
// bytes as UTF-8 (or the terminal's own set, terminal_charset.h), its line end CR LF as the host's
// "\n" (also when a write ends between the two), each write on its way at once.  A write the host
// refuses (a full disk, a reader gone) is a write error; what an error stop
// says then goes to the error stream.  Nothing else is done to the
// terminal.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "host/common/terminal_charset.h"

namespace pc {

// Converts code page 866 bytes to UTF-8.  Every byte has a character, so
// nothing is lost.
std::string Cp866ToUtf8(std::string_view cp866);

// The bytes the program writes to its text screen as host text.
class TerminalText {
 public:
  // Returns the UTF-8 text for these bytes that can be shown now.
  std::string Feed(std::string_view cp866);
  // Whatever is still held back (a lone CR at the very end).
  std::string Flush();

 private:
  bool heldCr_ = false;
};

// The text screen on a terminal (or any stream).
class TerminalWriter {
 public:
  // `errors` takes an error stop's message once `out` has failed; both
  // are written in `charset` (TerminalCharset's name).
  explicit TerminalWriter(std::FILE* out, std::FILE* errors = stderr,
                          const std::string& charset = "UTF-8")
      : out_(out), errors_(errors), encoder_(charset) {}
  ~TerminalWriter() { Finish(); }
  TerminalWriter(const TerminalWriter&) = delete;
  TerminalWriter& operator=(const TerminalWriter&) = delete;

  // Writes and flushes.  False when the output fails, now or before: from
  // then on nothing more is written to it.
  bool Write(std::string_view cp866);
  // An error stop's message: written as text to the output, or, when the
  // output has failed (before or on this write), to the error stream.
  void WriteStop(std::string_view cp866);
  bool Failed() const { return failed_; }
  // Writes out a CR still held back (waiting to see whether an LF follows)
  // and flushes.
  void Finish();

 private:
  bool Put(std::string_view utf8);

  std::FILE* out_;
  std::FILE* errors_;
  TerminalText text_;
  TextEncoder encoder_;
  bool failed_ = false;
};

}  // namespace pc
