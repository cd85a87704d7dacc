// SDL key presses and typed text as the BIOS keystrokes the game reads:
// each key press gives its keystroke once, through its key event or its
// text, and the window's own keys reach the game not at all.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "host/sdl/sdl_keys.h"

namespace pc {
namespace {

constexpr KeyStroke Ext(std::uint8_t scan) { return KeyStroke{0, scan}; }

struct PressCase {
  const char* name;
  SDL_Keycode key;
  SDL_Scancode scancode;
  Uint16 mod;
  bool repeat;
  KeyAction action;
  std::optional<KeyStroke> stroke;  // what the BIOS stores, for KeyAction::Key
};

TEST(SdlKeys, KeyPressesGiveTheirBiosKeystrokes) {
  const PressCase cases[] = {
      {"Home", SDLK_HOME, SDL_SCANCODE_HOME, 0, false, KeyAction::Key, Ext(71)},
      {"End", SDLK_END, SDL_SCANCODE_END, 0, false, KeyAction::Key, Ext(79)},
      {"PgUp", SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, 0, false, KeyAction::Key, Ext(73)},
      {"PgDn", SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, KMOD_NUM, false, KeyAction::Key, Ext(81)},
      {"Home held", SDLK_HOME, SDL_SCANCODE_HOME, 0, true, KeyAction::Key, Ext(71)},
      {"Up", SDLK_UP, SDL_SCANCODE_UP, 0, false, KeyAction::Key, Ext(72)},
      {"Left", SDLK_LEFT, SDL_SCANCODE_LEFT, 0, false, KeyAction::Key, Ext(75)},
      {"Right", SDLK_RIGHT, SDL_SCANCODE_RIGHT, 0, false, KeyAction::Key, Ext(77)},
      {"Down", SDLK_DOWN, SDL_SCANCODE_DOWN, 0, false, KeyAction::Key, Ext(80)},
      {"Esc", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 0, false, KeyAction::Key, KeyStroke{27, 0x01}},
      {"Enter", SDLK_RETURN, SDL_SCANCODE_RETURN, 0, false, KeyAction::Key, KeyStroke{13, 0x1C}},
      {"Backspace", SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, 0, false, KeyAction::Key,
       KeyStroke{8, 0x0E}},
      {"Tab", SDLK_TAB, SDL_SCANCODE_TAB, 0, false, KeyAction::Key, KeyStroke{9, 0x0F}},
      {"F1", SDLK_F1, SDL_SCANCODE_F1, 0, false, KeyAction::Key, Ext(59)},
      {"F8", SDLK_F8, SDL_SCANCODE_F8, 0, false, KeyAction::Key, Ext(66)},
      {"Delete", SDLK_DELETE, SDL_SCANCODE_DELETE, 0, false, KeyAction::Key, Ext(83)},
      // The keypad with NumLock off moves; SDL may name its keys either way.
      {"KP7", SDLK_KP_7, SDL_SCANCODE_KP_7, 0, false, KeyAction::Key, Ext(71)},
      {"KP1", SDLK_KP_1, SDL_SCANCODE_KP_1, 0, false, KeyAction::Key, Ext(79)},
      {"KP9", SDLK_KP_9, SDL_SCANCODE_KP_9, 0, false, KeyAction::Key, Ext(73)},
      {"KP3", SDLK_KP_3, SDL_SCANCODE_KP_3, 0, false, KeyAction::Key, Ext(81)},
      {"KP7 as Home", SDLK_HOME, SDL_SCANCODE_KP_7, 0, false, KeyAction::Key, Ext(71)},
      {"KP8", SDLK_KP_8, SDL_SCANCODE_KP_8, 0, false, KeyAction::Key, Ext(72)},
      {"KP7 NumLock Shift", SDLK_KP_7, SDL_SCANCODE_KP_7, KMOD_NUM | KMOD_LSHIFT, false,
       KeyAction::Key, Ext(71)},
      {"KP Enter", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, 0, false, KeyAction::Key,
       KeyStroke{13, 0x1C}},
      {"Ctrl+C", SDLK_c, SDL_SCANCODE_C, KMOD_LCTRL, false, KeyAction::Key, KeyStroke{3, 0x2E}},
      // The keypad's 5 with NumLock off is a key that stores nothing.
      {"KP5", SDLK_KP_5, SDL_SCANCODE_KP_5, 0, false, KeyAction::Key, std::nullopt},
      // With NumLock on (or off with Shift) the digit comes as text.
      {"KP7 NumLock", SDLK_KP_7, SDL_SCANCODE_KP_7, KMOD_NUM, false, KeyAction::None, std::nullopt},
      {"KP3 Shift", SDLK_KP_3, SDL_SCANCODE_KP_3, KMOD_RSHIFT, false, KeyAction::None,
       std::nullopt},
      {"KP period NumLock", SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, KMOD_NUM, false,
       KeyAction::None, std::nullopt},
      {"KP plus", SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS, 0, false, KeyAction::None, std::nullopt},
      // Typing keys: their characters come as text.
      {"g", SDLK_g, SDL_SCANCODE_G, 0, false, KeyAction::None, std::nullopt},
      {"Shift+g", SDLK_g, SDL_SCANCODE_G, KMOD_LSHIFT, false, KeyAction::None, std::nullopt},
      {"CapsLock g", SDLK_g, SDL_SCANCODE_G, KMOD_CAPS, false, KeyAction::None, std::nullopt},
      {"Space", SDLK_SPACE, SDL_SCANCODE_SPACE, 0, false, KeyAction::None, std::nullopt},
      {"Shift alone", SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, false, KeyAction::None,
       std::nullopt},
      // The window's own keys.
      {"Alt+Enter", SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT, false, KeyAction::ToggleFullscreen,
       std::nullopt},
      {"Alt+KP Enter", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, KMOD_RALT, false,
       KeyAction::ToggleFullscreen, std::nullopt},
      {"Alt+Enter held", SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT, true, KeyAction::None,
       std::nullopt},
      {"Ctrl+Break", SDLK_PAUSE, SDL_SCANCODE_PAUSE, KMOD_LCTRL, false, KeyAction::Break,
       std::nullopt},
      {"Pause", SDLK_PAUSE, SDL_SCANCODE_PAUSE, 0, false, KeyAction::Pause, std::nullopt},
      {"Pause held", SDLK_PAUSE, SDL_SCANCODE_PAUSE, 0, true, KeyAction::None, std::nullopt},
      // The player's hotkeys, which the BIOS never gets.
      {"F9", SDLK_F9, SDL_SCANCODE_F9, 0, false, KeyAction::Mute, std::nullopt},
      {"F9 held", SDLK_F9, SDL_SCANCODE_F9, 0, true, KeyAction::None, std::nullopt},
      {"F10", SDLK_F10, SDL_SCANCODE_F10, 0, false, KeyAction::VolumeDown, std::nullopt},
      {"F11 held", SDLK_F11, SDL_SCANCODE_F11, 0, true, KeyAction::VolumeUp, std::nullopt},
      {"F12", SDLK_F12, SDL_SCANCODE_F12, 0, false, KeyAction::Screenshot, std::nullopt},
      {"F12 held", SDLK_F12, SDL_SCANCODE_F12, 0, true, KeyAction::None, std::nullopt},
  };
  for (const PressCase& c : cases) {
    const KeyDown k = ClassifyKeyDown(c.key, c.scancode, c.mod, c.repeat);
    EXPECT_EQ(k.action, c.action) << c.name;
    if (c.action == KeyAction::Key) {
      EXPECT_EQ(MapHostKey(k.event), c.stroke) << c.name;
    }
  }
}

std::vector<KeyStroke> Typed(const std::string& utf8, Uint16 mod = 0) {
  std::vector<KeyStroke> strokes;
  for (const HostKeyEvent& e : TextKeys(utf8, mod)) {
    if (const auto s = MapHostKey(e)) strokes.push_back(*s);
  }
  return strokes;
}

TEST(SdlKeys, TypedTextGivesItsCharacters) {
  struct Case {
    const char* name;
    std::string utf8;
    Uint16 mod;
    std::vector<KeyStroke> strokes;
  };
  const Case cases[] = {
      // The capitals that turn the wolf, and small letters that do not.
      {"G", "G", KMOD_LSHIFT, {{71, 0x22}}},
      {"g", "g", 0, {{103, 0x22}}},
      {"G with CapsLock", "G", KMOD_CAPS, {{71, 0x22}}},
      {"OQI", "OQI", 0, {{79, 0x18}, {81, 0x10}, {73, 0x17}}},
      {"keypad digit", "7", KMOD_NUM, {{'7', 0x08}}},
      {"space", " ", 0, {{' ', 0x39}}},
      // Cyrillic, as code page 866 has it.
      {"Cyrillic", "Яй", 0, {{0x9F, 0}, {0xA9, 0}}},
      // Left Alt with a letter is the PC's Alt combination; AltGr only types.
      {"Alt+g", "g", KMOD_LALT, {{0, 0x22}}},
      {"AltGr", "@", KMOD_RALT, {{'@', 0x03}}},
      // Nothing for characters the PC has not, or bytes that are no UTF-8.
      {"euro", "€", 0, {}},
      {"broken", "\xC3(a\xE2\x82", 0, {{'(', 0x0A}, {'a', 0x1E}}},
      {"overlong",
       "\xC0\xAF"
       "b",
       0,
       {{'b', 0x30}}},
      {"surrogate",
       "\xED\xA0\x80"
       "c",
       0,
       {{'c', 0x2E}}},
      {"empty", "", 0, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Typed(c.utf8, c.mod), c.strokes) << c.name;
  }
}

}  // namespace
}  // namespace pc
