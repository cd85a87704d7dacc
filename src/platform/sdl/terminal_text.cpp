// Code page 866 text to UTF-8 on the terminal, a line at a time.
#include "platform/sdl/terminal_text.h"

#include <string>

namespace pc {

void TerminalWriter::Write(std::string_view cp866) {
  const std::string utf8 = text_.Feed(cp866);
  std::fwrite(utf8.data(), 1, utf8.size(), out_);
  if (utf8.find('\n') != std::string::npos) std::fflush(out_);
}

void TerminalWriter::Finish() {
  const std::string rest = text_.Flush();
  std::fwrite(rest.data(), 1, rest.size(), out_);
  std::fflush(out_);
}

}  // namespace pc
