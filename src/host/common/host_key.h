// Keys as the host's windows and pages report them, and their translation
// into the keystrokes that the PC's BIOS would store for the same keys.
// Every face maps its own key events to HostKeyEvent and hands them here, so
// all faces give the game the same keystrokes.  The player's own keys
// (KeyRebinds) are applied here too, before the translation.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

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
  // The keyboard's Pause (a pad's Start): the face's own, it pauses and
  // resumes the PC and never reaches the BIOS.
  Pause,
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
// none (and for characters outside the PC's code page 866, and Pause).
std::optional<KeyStroke> MapHostKey(const HostKeyEvent& event);

// A key of the player's choosing: the host key `key` (for
// HostKey::Character, the character `character` as typed, case and all)
// pressed without Ctrl or Alt acts as the key `to` pressed on its own;
// `to` HostKey::Character (with no character) makes it give nothing.
struct KeyRebind {
  HostKey key = HostKey::Character;
  char32_t character = 0;
  HostKey to = HostKey::Escape;
  friend bool operator==(const KeyRebind&, const KeyRebind&) = default;
};
using KeyRebinds = std::vector<KeyRebind>;

// `event` as the player's keys have it: the key it is set to send (the
// last rebind of it wins), or `event` itself when none is set for it.
HostKeyEvent RebindHostKey(const HostKeyEvent& event, const KeyRebinds& rebinds);

}  // namespace pc
