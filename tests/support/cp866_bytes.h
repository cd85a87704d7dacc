// Code page 866 bytes of a UTF-8 text, through the host's own converter, so
// that tests check the game's compiled-in texts independently.
#pragma once

#include <iconv.h>

#include <string>

namespace testing_support {

inline std::string Cp866(const std::string& utf8) {
  iconv_t cd = iconv_open("CP866", "UTF-8");
  std::string out(utf8.size(), '\0');
  char* in = const_cast<char*>(utf8.data());
  std::size_t inLeft = utf8.size(), outLeft = out.size();
  char* o = out.data();
  iconv(cd, &in, &inLeft, &o, &outLeft);
  iconv_close(cd);
  out.resize(out.size() - outLeft);
  return out;
}

}  // namespace testing_support
