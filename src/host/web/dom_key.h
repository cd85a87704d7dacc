// The page's keyboard events (a DOM KeyboardEvent's `key`, `code` and
// modifier state) as the host keys that every face hands to MapHostKey, so
// the browser gives the game the same keystrokes as the SDL window.
#pragma once

#include <string_view>

#include "host/common/host_key.h"

namespace pc::web {

// What the page saw: `key` is the character typed or the key's name, `code`
// the physical key; numLock is getModifierState("NumLock").
struct DomKeyEvent {
  std::string_view key;
  std::string_view code;
  bool numLock = false;
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool meta = false;
};

struct WebKeyAction {
  enum class Kind { Nothing, Key, Break };
  Kind kind = Kind::Nothing;
  HostKeyEvent event;  // for Kind::Key
};

// A key press as the keyboard of the PC sees it: a host key, Ctrl-Break, or
// nothing (modifier keys alone, keys the PC lacks, the system's Meta key).
WebKeyAction TranslateDomKey(const DomKeyEvent& e);

// The single code point of a UTF-8 text, or 0 when it holds none or more
// than one (key names such as "Shift" or "Unidentified").
char32_t SingleCodePoint(std::string_view utf8);

}  // namespace pc::web
