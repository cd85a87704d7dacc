// The PC's text screen as text of the host: the program's code page 866
// bytes as UTF-8, its line end CR LF as the host's "\n" (also when a write
// ends between the two), and on a terminal each line flushed as it ends.
// Nothing else is done to the terminal.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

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
  explicit TerminalWriter(std::FILE* out) : out_(out) {}
  ~TerminalWriter() { Finish(); }
  TerminalWriter(const TerminalWriter&) = delete;
  TerminalWriter& operator=(const TerminalWriter&) = delete;

  void Write(std::string_view cp866);
  // Writes out a CR still held back (waiting to see whether an LF follows)
  // and flushes.
  void Finish();

 private:
  std::FILE* out_;
  TerminalText text_;
};

}  // namespace pc
