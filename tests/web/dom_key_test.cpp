// The page's key events as keystrokes: the same BIOS keystrokes as the other
// faces give for the same keys, the keypad by its physical key with NumLock,
// Ctrl-Break, and the keys the PC does not see.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "host/web/dom_key.h"

namespace pc::web {
namespace {

enum Mod : unsigned { kNone = 0, kNumLock = 1, kShift = 2, kCtrl = 4, kAlt = 8, kMeta = 16 };

struct KeyRow {
  const char* key;
  const char* code;
  unsigned mods;
  // What the BIOS stores: nothing, or character and scan code.
  std::optional<KeyStroke> stroke;
};

KeyStroke S(int character, int scan) {
  return KeyStroke{static_cast<std::uint8_t>(character), static_cast<std::uint8_t>(scan)};
}

DomKeyEvent Event(const char* key, const char* code, unsigned mods) {
  DomKeyEvent e;
  e.key = key;
  e.code = code;
  e.numLock = mods & kNumLock;
  e.shift = mods & kShift;
  e.ctrl = mods & kCtrl;
  e.alt = mods & kAlt;
  e.meta = mods & kMeta;
  return e;
}

std::string Describe(const std::optional<KeyStroke>& s) {
  if (!s) return "nothing";
  return std::to_string(s->character) + "/" + std::to_string(s->scan);
}

TEST(WebKeys, GiveTheKeystrokesOfThePcKeyboard) {
  const KeyRow rows[] = {
      // The wolf's keys, as cursor keys and as capital letters.
      {"Home", "Home", kNone, S(0, 71)},
      {"End", "End", kNone, S(0, 79)},
      {"PageUp", "PageUp", kNone, S(0, 73)},
      {"PageDown", "PageDown", kNone, S(0, 81)},
      {"G", "KeyG", kShift, S('G', 0x22)},
      {"O", "KeyO", kShift, S('O', 0x18)},
      {"Q", "KeyQ", kShift, S('Q', 0x10)},
      {"I", "KeyI", kShift, S('I', 0x17)},
      {"g", "KeyG", kNone, S('g', 0x22)},
      // The keypad with NumLock off: the cursor keys, whatever `key` says.
      {"Home", "Numpad7", kNone, S(0, 71)},
      {"7", "Numpad7", kNone, S(0, 71)},
      {"PageUp", "Numpad9", kNone, S(0, 73)},
      {"End", "Numpad1", kNone, S(0, 79)},
      {"PageDown", "Numpad3", kNone, S(0, 81)},
      {"Clear", "Numpad5", kNone, std::nullopt},
      // With NumLock on: digits with the keypad's scan codes; Shift turns
      // them back into cursor keys.
      {"7", "Numpad7", kNumLock, S('7', 71)},
      {"3", "Numpad3", kNumLock, S('3', 81)},
      {"Home", "Numpad7", kNumLock | kShift, S(0, 71)},
      {".", "NumpadDecimal", kNumLock, S('.', 83)},
      {"Enter", "NumpadEnter", kNone, S(13, 0x1C)},
      {"+", "NumpadAdd", kNumLock, S('+', 0x4E)},
      // Named keys, also by the short names of older browsers.
      {"Escape", "Escape", kNone, S(27, 0x01)},
      {"Esc", "Escape", kNone, S(27, 0x01)},
      {"Enter", "Enter", kNone, S(13, 0x1C)},
      {"Backspace", "Backspace", kNone, S(8, 0x0E)},
      {"Tab", "Tab", kNone, S(9, 0x0F)},
      {"Tab", "Tab", kShift, S(0, 0x0F)},
      {"ArrowLeft", "ArrowLeft", kNone, S(0, 75)},
      {"Up", "ArrowUp", kNone, S(0, 72)},
      {"Delete", "Delete", kNone, S(0, 83)},
      {"F1", "F1", kNone, S(0, 59)},
      {"F10", "F10", kNone, S(0, 68)},
      // Typed characters: ASCII with its scan code, Cyrillic in code page
      // 866, Ctrl and Alt combinations as the BIOS gives them.
      {" ", "Space", kNone, S(' ', 0x39)},
      {"\xD0\xAF", "KeyZ", kShift, S(0x9F, 0)},      // Я
      {"\xD1\x8F", "KeyZ", kNone, S(0xEF, 0)},       // я
      {"\xD1\x91", "Backquote", kNone, S(0xF1, 0)},  // ё
      {"c", "KeyC", kCtrl, S(3, 0x2E)},
      {"x", "KeyX", kAlt, S(0, 0x2D)},
      // Keys that store nothing: modifiers alone, names the PC lacks,
      // characters outside code page 866, the system's Meta shortcuts.
      {"Shift", "ShiftLeft", kShift, std::nullopt},
      {"Control", "ControlLeft", kCtrl, std::nullopt},
      {"NumLock", "NumLock", kNumLock, std::nullopt},
      {"Unidentified", "", kNone, std::nullopt},
      {"Dead", "BracketLeft", kNone, std::nullopt},
      {"F11", "F11", kNone, std::nullopt},
      {"Pause", "Pause", kNone, std::nullopt},
      {"\xE2\x82\xAC", "KeyE", kAlt, std::nullopt},  // €
      {"\xE2\x82\xAC", "KeyE", kNone, std::nullopt},
      {"r", "KeyR", kMeta, std::nullopt},
  };
  for (const KeyRow& row : rows) {
    const WebKeyAction action = TranslateDomKey(Event(row.key, row.code, row.mods));
    EXPECT_NE(action.kind, WebKeyAction::Kind::Break) << row.key << " " << row.code;
    std::optional<KeyStroke> got;
    if (action.kind == WebKeyAction::Kind::Key) got = MapHostKey(action.event);
    EXPECT_EQ(Describe(got), Describe(row.stroke))
        << "key \"" << row.key << "\" code " << row.code << " modifiers " << row.mods;
  }
}

TEST(WebKeys, CtrlPauseIsCtrlBreak) {
  const KeyRow rows[] = {
      {"Pause", "Pause", kCtrl, std::nullopt},
      {"Cancel", "Pause", kCtrl, std::nullopt},
      {"Cancel", "", kNone, std::nullopt},
      {"Pause", "Pause", kCtrl | kShift, std::nullopt},
  };
  for (const KeyRow& row : rows) {
    EXPECT_EQ(TranslateDomKey(Event(row.key, row.code, row.mods)).kind, WebKeyAction::Kind::Break)
        << row.key << " " << row.code << " " << row.mods;
  }
}

// Pause alone is the page's own key: it reaches the face as the host's
// Pause, which pauses the PC and stores no keystroke.
TEST(WebKeys, PauseAloneIsTheHostsPause) {
  for (const unsigned mods : {kNone, kShift, kNumLock}) {
    const WebKeyAction action = TranslateDomKey(Event("Pause", "Pause", mods));
    ASSERT_EQ(action.kind, WebKeyAction::Kind::Key) << mods;
    EXPECT_EQ(action.event.key, HostKey::Pause) << mods;
    EXPECT_FALSE(MapHostKey(action.event).has_value()) << mods;
  }
}

TEST(WebKeys, SingleCodePointOfUtf8) {
  const struct {
    const char* text;
    char32_t expected;
  } rows[] = {
      {"", 0},
      {"a", U'a'},
      {"\xD0\xAF", U'Я'},
      {"\xE2\x84\x96", U'№'},
      {"\xF0\x9F\x98\x80", 0x1F600},
      {"ab", 0},  // two characters: a key's name
      {"Home", 0},
      {"\xD0", 0},              // cut short
      {"\xD0\xAF!", 0},         // one character and more
      {"\xC0\x80", 0},          // overlong NUL
      {"\xED\xA0\x80", 0},      // a surrogate
      {"\x80", 0},              // a lone continuation byte
      {"\xF4\x90\x80\x80", 0},  // beyond U+10FFFF
  };
  for (const auto& row : rows) {
    EXPECT_EQ(static_cast<std::uint32_t>(SingleCodePoint(row.text)),
              static_cast<std::uint32_t>(row.expected))
        << "\"" << row.text << "\"";
  }
}

}  // namespace
}  // namespace pc::web
