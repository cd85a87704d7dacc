// SDL's keyboard events as the PC's keyboard sees them: which key presses
// the window keeps for itself (Alt+Enter, Ctrl+Break, Pause, and the
// player's hotkeys F9 to F12, which the BIOS never gets), which ones reach the
// BIOS as keys, and which are left to the typed text that SDL sends after
// them, so that no key press ever gives two keystrokes.
#pragma once

#include <SDL.h>

#include <string_view>
#include <vector>

#include "host/common/host_key.h"

namespace pc {

enum class KeyAction {
  None,              // nothing, or a key whose character comes as text input
  Key,               // `event` goes to the BIOS
  Break,             // Ctrl+Break
  ToggleFullscreen,  // Alt+Enter
  Pause,             // Pause (without Ctrl): the PC pauses or goes on
  Mute,              // F9: the sound off or on again
  VolumeDown,        // F10
  VolumeUp,          // F11
  Screenshot,        // F12: the PC's screen as a picture; with Shift, the window's
};

struct KeyDown {
  KeyAction action = KeyAction::None;
  HostKeyEvent event;
  bool shift = false;  // for Screenshot: as the window shows it
};

// A key press, or its repeat while the key is held (the BIOS's typematic
// repeat), by SDL's key, scan code and modifiers.  Keys that type a
// character give nothing here: their character arrives as text input,
// shifted and laid out as the player's keyboard types it.  Keypad keys
// are looked at by scan code, as SDL names them the same whatever NumLock.
KeyDown ClassifyKeyDown(SDL_Keycode key, SDL_Scancode scancode, Uint16 mod, bool repeat);

// The typed characters of one text input event (UTF-8; invalid bytes are
// skipped), as keys for the BIOS.
std::vector<HostKeyEvent> TextKeys(std::string_view utf8, Uint16 mod);

}  // namespace pc
