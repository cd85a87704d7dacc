// SDL key presses and typed text to the host keys that MapHostKey turns
// into BIOS keystrokes.
#include "host/sdl/sdl_keys.h"

#include <optional>

#include <utf8.h>

namespace pc {
namespace {

std::optional<HostKey> KeypadKey(SDL_Scancode s) {
  switch (s) {
    case SDL_SCANCODE_KP_0: return HostKey::Keypad0;
    case SDL_SCANCODE_KP_1: return HostKey::Keypad1;
    case SDL_SCANCODE_KP_2: return HostKey::Keypad2;
    case SDL_SCANCODE_KP_3: return HostKey::Keypad3;
    case SDL_SCANCODE_KP_4: return HostKey::Keypad4;
    case SDL_SCANCODE_KP_5: return HostKey::Keypad5;
    case SDL_SCANCODE_KP_6: return HostKey::Keypad6;
    case SDL_SCANCODE_KP_7: return HostKey::Keypad7;
    case SDL_SCANCODE_KP_8: return HostKey::Keypad8;
    case SDL_SCANCODE_KP_9: return HostKey::Keypad9;
    case SDL_SCANCODE_KP_PERIOD: return HostKey::KeypadPeriod;
    default: return std::nullopt;
  }
}

std::optional<HostKey> NamedKey(SDL_Keycode k) {
  switch (k) {
    case SDLK_ESCAPE: return HostKey::Escape;
    case SDLK_RETURN: return HostKey::Enter;
    case SDLK_BACKSPACE: return HostKey::Backspace;
    case SDLK_TAB: return HostKey::Tab;
    case SDLK_HOME: return HostKey::Home;
    case SDLK_END: return HostKey::End;
    case SDLK_PAGEUP: return HostKey::PageUp;
    case SDLK_PAGEDOWN: return HostKey::PageDown;
    case SDLK_UP: return HostKey::Up;
    case SDLK_DOWN: return HostKey::Down;
    case SDLK_LEFT: return HostKey::Left;
    case SDLK_RIGHT: return HostKey::Right;
    case SDLK_INSERT: return HostKey::Insert;
    case SDLK_DELETE: return HostKey::Delete;
    case SDLK_F1: return HostKey::F1;
    case SDLK_F2: return HostKey::F2;
    case SDLK_F3: return HostKey::F3;
    case SDLK_F4: return HostKey::F4;
    case SDLK_F5: return HostKey::F5;
    case SDLK_F6: return HostKey::F6;
    case SDLK_F7: return HostKey::F7;
    case SDLK_F8: return HostKey::F8;
    case SDLK_KP_ENTER: return HostKey::KeypadEnter;
    default: return std::nullopt;
  }
}

HostKeyEvent WithModifiers(HostKey key, Uint16 mod) {
  HostKeyEvent e;
  e.key = key;
  e.numLock = (mod & KMOD_NUM) != 0;
  e.shift = (mod & KMOD_SHIFT) != 0;
  e.ctrl = (mod & KMOD_CTRL) != 0;
  e.alt = (mod & KMOD_ALT) != 0;
  return e;
}

}  // namespace

KeyDown ClassifyKeyDown(SDL_Keycode key, SDL_Scancode scancode, Uint16 mod, bool repeat) {
  const bool alt = (mod & KMOD_ALT) != 0;
  const bool ctrl = (mod & KMOD_CTRL) != 0;
  if ((key == SDLK_RETURN || key == SDLK_KP_ENTER) && alt) {
    // The window's own: held down, it does not toggle again and again.
    return {repeat ? KeyAction::None : KeyAction::ToggleFullscreen, {}};
  }
  if (key == SDLK_PAUSE || scancode == SDL_SCANCODE_PAUSE) {
    // Held down, Pause does not pause and go on again and again.
    if (ctrl) return {KeyAction::Break, {}};
    return {repeat ? KeyAction::None : KeyAction::Pause, {}};
  }
  // The player's hotkeys: the window's own, never the BIOS's.  Volume
  // repeats while held; the others act once a press.
  switch (key) {
    case SDLK_F9: return {repeat ? KeyAction::None : KeyAction::Mute, {}};
    case SDLK_F10: return {KeyAction::VolumeDown, {}};
    case SDLK_F11: return {KeyAction::VolumeUp, {}};
    case SDLK_F12:
      return {repeat ? KeyAction::None : KeyAction::Screenshot, {}, (mod & KMOD_SHIFT) != 0};
    default: break;
  }
  if (const auto pad = KeypadKey(scancode)) {
    // A keypad typing a digit gives it as text; otherwise it moves, and
    // only this press says so.
    const HostKeyEvent e = WithModifiers(*pad, mod);
    if (KeypadTypesDigits(e)) return {};
    return {KeyAction::Key, e};
  }
  if (const auto named = NamedKey(key)) return {KeyAction::Key, WithModifiers(*named, mod)};
  if (ctrl && !alt && key >= SDLK_a && key <= SDLK_z) {
    // Ctrl with a letter types no text; the BIOS gives it a control code.
    HostKeyEvent e = WithModifiers(HostKey::Character, mod);
    e.character = static_cast<char32_t>(key);
    return {KeyAction::Key, e};
  }
  return {};
}

std::vector<HostKeyEvent> TextKeys(std::string_view utf8, Uint16 mod) {
  std::vector<HostKeyEvent> keys;
  // Left Alt with a letter is the PC's Alt combination; AltGr (right Alt)
  // only selects the character typed.
  const bool alt = (mod & KMOD_LALT) != 0 && (mod & (KMOD_RALT | KMOD_MODE)) == 0;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const Utf8Char c = DecodeUtf8(utf8, i);
    if (c.length == 0) {
      ++i;
      continue;
    }
    HostKeyEvent e;
    e.key = HostKey::Character;
    e.character = c.code;
    e.numLock = (mod & KMOD_NUM) != 0;
    e.shift = (mod & KMOD_SHIFT) != 0;
    e.alt = alt;
    keys.push_back(e);
    i += c.length;
  }
  return keys;
}

}  // namespace pc
