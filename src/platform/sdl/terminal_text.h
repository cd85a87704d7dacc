// The PC's text screen on the player's terminal: the program's code page
// 866 bytes written as UTF-8, its line end CR LF as the host's "\n", and
// each line flushed as it ends.  Nothing else is done to the terminal.
#pragma once

#include <cstdio>
#include <string_view>

#include "platform/machine/cp866.h"

namespace pc {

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
