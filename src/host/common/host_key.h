// Keys as the host's windows and pages report them, and their translation
// into the keystrokes that the PC's BIOS would store for the same keys.
// Every face maps its own key events to HostKeyEvent and hands them here, so
// all faces give the game the same keystrokes.
#pragma once

#include <cstdint>
#include <optional>

#include "pc/machine/keyboard.h"

namespace pc {

enum class HostKey : std::uint8_t {
  Character,  // a typed character: `character` holds its code point
  Escape,
  Enter,
  Backspace,
  Tab,
  Home,
  End,
  PageUp,
  PageDown,
  Up,
  Down,
  Left,
  Right,
  Insert,
  Delete,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  // The numeric keypad, as keys: what they give depends on NumLock.
  Keypad0,
  Keypad1,
  Keypad2,
  Keypad3,
  Keypad4,
  Keypad5,
  Keypad6,
  Keypad7,
  Keypad8,
  Keypad9,
  KeypadPeriod,
  KeypadEnter,
  KeypadPlus,
  KeypadMinus,
  KeypadMultiply,
  KeypadDivide,
};

struct HostKeyEvent {
  HostKey key = HostKey::Character;
  char32_t character = 0;  // for HostKey::Character
  bool numLock = false;
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

// Whether the keypad types digits rather than moving the cursor: NumLock on,
// turned round by Shift, as on the PC.  A face whose keypad digits come as
// typed text asks this to leave them to it.
inline bool KeypadTypesDigits(const HostKeyEvent& e) { return e.numLock != e.shift; }

// The keystroke the BIOS stores for a key, or nothing for keys that store
// none (and for characters outside the PC's code page 866).
std::optional<KeyStroke> MapHostKey(const HostKeyEvent& event);

}  // namespace pc
