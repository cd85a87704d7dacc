// The PC's text screen on the player's terminal: the program's code page
// 866 bytes written as UTF-8, its line end CR LF as the host's "\n", and
// each line flushed as it ends.  Nothing else is done to the terminal.
#pragma once

#include <iconv.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace pc {

class TerminalText {
 public:
  explicit TerminalText(std::FILE* out);
  ~TerminalText();
  TerminalText(const TerminalText&) = delete;
  TerminalText& operator=(const TerminalText&) = delete;

  void Write(std::string_view cp866);
  // Writes out a CR still held back (waiting to see whether an LF follows)
  // and flushes.
  void Finish();

 private:
  void Convert(std::string_view run);

  std::FILE* out_;
  iconv_t cd_;
  bool heldCr_ = false;
  std::string utf8_;
};

}  // namespace pc
