// Host keys to BIOS keystrokes: scan codes of the PC keyboard (US layout),
// extended keys as character 0 with their scan code, NumLock on the keypad.
#include "host/common/host_key.h"

#include <cp866.h>

namespace pc {
namespace {

// The keys of the PC keyboard (US layout) that type the printable ASCII
// characters: scan code, the character typed, and with Shift.
struct CharacterKey {
  std::uint8_t scan;
  char plain, shifted;
};
constexpr CharacterKey kCharacterKeys[] = {
    {0x02, '1', '!'}, {0x03, '2', '@'},  {0x04, '3', '#'}, {0x05, '4', '$'}, {0x06, '5', '%'},
    {0x07, '6', '^'}, {0x08, '7', '&'},  {0x09, '8', '*'}, {0x0A, '9', '('}, {0x0B, '0', ')'},
    {0x0C, '-', '_'}, {0x0D, '=', '+'},  {0x10, 'q', 'Q'}, {0x11, 'w', 'W'}, {0x12, 'e', 'E'},
    {0x13, 'r', 'R'}, {0x14, 't', 'T'},  {0x15, 'y', 'Y'}, {0x16, 'u', 'U'}, {0x17, 'i', 'I'},
    {0x18, 'o', 'O'}, {0x19, 'p', 'P'},  {0x1A, '[', '{'}, {0x1B, ']', '}'}, {0x1E, 'a', 'A'},
    {0x1F, 's', 'S'}, {0x20, 'd', 'D'},  {0x21, 'f', 'F'}, {0x22, 'g', 'G'}, {0x23, 'h', 'H'},
    {0x24, 'j', 'J'}, {0x25, 'k', 'K'},  {0x26, 'l', 'L'}, {0x27, ';', ':'}, {0x28, '\'', '"'},
    {0x29, '`', '~'}, {0x2B, '\\', '|'}, {0x2C, 'z', 'Z'}, {0x2D, 'x', 'X'}, {0x2E, 'c', 'C'},
    {0x2F, 'v', 'V'}, {0x30, 'b', 'B'},  {0x31, 'n', 'N'}, {0x32, 'm', 'M'}, {0x33, ',', '<'},
    {0x34, '.', '>'}, {0x35, '/', '?'},  {0x39, ' ', ' '},
};

// The scan code of the key that types `c`, 0 if no key does.
std::uint8_t ScanOfCharacter(char32_t c) {
  for (const CharacterKey& k : kCharacterKeys) {
    if (c == static_cast<unsigned char>(k.plain) || c == static_cast<unsigned char>(k.shifted)) {
      return k.scan;
    }
  }
  return 0;
}

constexpr KeyStroke Extended(std::uint8_t scan) { return KeyStroke{0, scan}; }

}  // namespace

std::optional<KeyStroke> MapHostKey(const HostKeyEvent& e) {
  const bool digits = KeypadTypesDigits(e);
  auto keypad = [&](char digit, std::uint8_t scan,
                    std::optional<KeyStroke> asKey) -> std::optional<KeyStroke> {
    if (digits) return KeyStroke{static_cast<std::uint8_t>(digit), scan};
    return asKey;
  };
  switch (e.key) {
    case HostKey::Character: {
      const char32_t c = e.character;
      if (e.alt) {
        const std::uint8_t scan = ScanOfCharacter(c);
        if (scan == 0) return std::nullopt;
        return Extended(scan);
      }
      if (e.ctrl) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
          return KeyStroke{static_cast<std::uint8_t>(c & 0x1F), ScanOfCharacter(c)};
        }
        return std::nullopt;
      }
      if (c >= 0x20 && c < 0x7F) {
        return KeyStroke{static_cast<std::uint8_t>(c), ScanOfCharacter(c)};
      }
      if (c < 0x80) return std::nullopt;
      const auto byte = UnicodeToCp866(c);
      if (!byte) return std::nullopt;
      return KeyStroke{*byte, 0};
    }
    case HostKey::Escape: return KeyStroke{27, 0x01};
    case HostKey::Enter: return KeyStroke{13, 0x1C};
    case HostKey::Backspace: return KeyStroke{8, 0x0E};
    case HostKey::Tab:
      if (e.shift) return Extended(0x0F);
      return KeyStroke{9, 0x0F};
    case HostKey::Home: return Extended(71);
    case HostKey::Up: return Extended(72);
    case HostKey::PageUp: return Extended(73);
    case HostKey::Left: return Extended(75);
    case HostKey::Right: return Extended(77);
    case HostKey::End: return Extended(79);
    case HostKey::Down: return Extended(80);
    case HostKey::PageDown: return Extended(81);
    case HostKey::Insert: return Extended(82);
    case HostKey::Delete: return Extended(83);
    case HostKey::F1:
    case HostKey::F2:
    case HostKey::F3:
    case HostKey::F4:
    case HostKey::F5:
    case HostKey::F6:
    case HostKey::F7:
    case HostKey::F8:
    case HostKey::F9:
    case HostKey::F10:
      return Extended(static_cast<std::uint8_t>(
          59 + (static_cast<int>(e.key) - static_cast<int>(HostKey::F1))));
    case HostKey::Keypad7: return keypad('7', 71, Extended(71));
    case HostKey::Keypad8: return keypad('8', 72, Extended(72));
    case HostKey::Keypad9: return keypad('9', 73, Extended(73));
    case HostKey::Keypad4: return keypad('4', 75, Extended(75));
    case HostKey::Keypad5: return keypad('5', 76, std::nullopt);
    case HostKey::Keypad6: return keypad('6', 77, Extended(77));
    case HostKey::Keypad1: return keypad('1', 79, Extended(79));
    case HostKey::Keypad2: return keypad('2', 80, Extended(80));
    case HostKey::Keypad3: return keypad('3', 81, Extended(81));
    case HostKey::Keypad0: return keypad('0', 82, Extended(82));
    case HostKey::KeypadPeriod: return keypad('.', 83, Extended(83));
    case HostKey::KeypadEnter: return KeyStroke{13, 0x1C};
    case HostKey::KeypadPlus: return KeyStroke{'+', 0x4E};
    case HostKey::KeypadMinus: return KeyStroke{'-', 0x4A};
    case HostKey::KeypadMultiply: return KeyStroke{'*', 0x37};
    case HostKey::KeypadDivide: return KeyStroke{'/', 0x35};
    case HostKey::Pause: return std::nullopt;
  }
  return std::nullopt;
}

HostKeyEvent RebindHostKey(const HostKeyEvent& e, const KeyRebinds& rebinds) {
  if (e.ctrl || e.alt) return e;
  for (auto it = rebinds.rbegin(); it != rebinds.rend(); ++it) {
    if (it->key != e.key || (e.key == HostKey::Character && it->character != e.character)) {
      continue;
    }
    // The key set sends its PC key alone: no Shift, no NumLock to change it.
    HostKeyEvent to;
    to.key = it->to;
    return to;
  }
  return e;
}

}  // namespace pc
