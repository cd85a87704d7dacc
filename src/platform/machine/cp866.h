// Code page 866 text on a UTF-8 terminal: the conversion (through iconv)
// and the text screen's line ends, CR LF, turned into the host's "\n".
#pragma once

#include <string>
#include <string_view>

namespace pc {

// Converts code page 866 bytes to UTF-8.  Every byte has a character, so
// nothing is lost.
std::string Cp866ToUtf8(std::string_view cp866);

// Turns the bytes the program writes to its text screen into text for a
// host terminal: CR LF becomes "\n", also when a write ends between the two.
class TerminalText {
 public:
  // Returns the UTF-8 text for these bytes that can be shown now.
  std::string Feed(std::string_view cp866);
  // Whatever is still held back (a lone CR at the very end).
  std::string Flush();

 private:
  bool heldCr_ = false;
};

}  // namespace pc
