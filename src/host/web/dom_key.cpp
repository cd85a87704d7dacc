// DOM key events to host keys: the keypad by its physical key, so that NumLock
// decides between digits and cursor keys as on the PC; named keys by name;
// everything else by the character it types.
#include "host/web/dom_key.h"

#include <array>
#include <utility>

#include <utf8.h>

namespace pc::web {
namespace {

struct Named {
  std::string_view name;
  HostKey key;
};

// Keys by the name the page gives in `key`, with the old short names that
// some browsers still send.
constexpr std::array kNamedKeys{
    Named{"Escape", HostKey::Escape},
    Named{"Esc", HostKey::Escape},
    Named{"Enter", HostKey::Enter},
    Named{"Backspace", HostKey::Backspace},
    Named{"Tab", HostKey::Tab},
    Named{"Home", HostKey::Home},
    Named{"End", HostKey::End},
    Named{"PageUp", HostKey::PageUp},
    Named{"PageDown", HostKey::PageDown},
    Named{"ArrowUp", HostKey::Up},
    Named{"Up", HostKey::Up},
    Named{"ArrowDown", HostKey::Down},
    Named{"Down", HostKey::Down},
    Named{"ArrowLeft", HostKey::Left},
    Named{"Left", HostKey::Left},
    Named{"ArrowRight", HostKey::Right},
    Named{"Right", HostKey::Right},
    Named{"Insert", HostKey::Insert},
    Named{"Delete", HostKey::Delete},
    Named{"Del", HostKey::Delete},
    Named{"F1", HostKey::F1},
    Named{"F2", HostKey::F2},
    Named{"F3", HostKey::F3},
    Named{"F4", HostKey::F4},
    Named{"F5", HostKey::F5},
    Named{"F6", HostKey::F6},
    Named{"F7", HostKey::F7},
    Named{"F8", HostKey::F8},
    Named{"F9", HostKey::F9},
    Named{"F10", HostKey::F10},
    // The page's pause (Ctrl with it is Ctrl-Break, above).
    Named{"Pause", HostKey::Pause},
};

// The numeric keypad by the physical key in `code`: its `key` already shows
// the host's NumLock, which the PC's keyboard applies itself.
constexpr std::array kKeypadCodes{
    Named{"Numpad0", HostKey::Keypad0},
    Named{"Numpad1", HostKey::Keypad1},
    Named{"Numpad2", HostKey::Keypad2},
    Named{"Numpad3", HostKey::Keypad3},
    Named{"Numpad4", HostKey::Keypad4},
    Named{"Numpad5", HostKey::Keypad5},
    Named{"Numpad6", HostKey::Keypad6},
    Named{"Numpad7", HostKey::Keypad7},
    Named{"Numpad8", HostKey::Keypad8},
    Named{"Numpad9", HostKey::Keypad9},
    Named{"NumpadDecimal", HostKey::KeypadPeriod},
    Named{"NumpadEnter", HostKey::KeypadEnter},
    Named{"NumpadAdd", HostKey::KeypadPlus},
    Named{"NumpadSubtract", HostKey::KeypadMinus},
    Named{"NumpadMultiply", HostKey::KeypadMultiply},
    Named{"NumpadDivide", HostKey::KeypadDivide},
};

template <std::size_t N>
const HostKey* Find(const std::array<Named, N>& table, std::string_view name) {
  for (const Named& n : table) {
    if (n.name == name) return &n.key;
  }
  return nullptr;
}

}  // namespace

char32_t SingleCodePoint(std::string_view s) {
  if (s.empty()) return 0;
  const Utf8Char c = DecodeUtf8(s, 0);
  return c.length == s.size() ? c.code : 0;
}

WebKeyAction TranslateDomKey(const DomKeyEvent& e) {
  WebKeyAction action;
  // Ctrl with Pause is the PC's Ctrl-Break; browsers name it "Cancel" on
  // some systems and "Pause" on others.
  if (e.key == "Cancel" || (e.ctrl && (e.code == "Pause" || e.key == "Pause"))) {
    action.kind = WebKeyAction::Kind::Break;
    return action;
  }
  // The system's own key and its shortcuts stay with the browser.
  if (e.meta) return action;

  HostKeyEvent& h = action.event;
  h.numLock = e.numLock;
  h.shift = e.shift;
  h.ctrl = e.ctrl;
  h.alt = e.alt;
  if (const HostKey* k = Find(kKeypadCodes, e.code)) {
    h.key = *k;
  } else if (const HostKey* n = Find(kNamedKeys, e.key)) {
    h.key = *n;
  } else if (const char32_t c = SingleCodePoint(e.key)) {
    h.key = HostKey::Character;
    h.character = c;
  } else {
    return action;
  }
  action.kind = WebKeyAction::Kind::Key;
  return action;
}

}  // namespace pc::web
