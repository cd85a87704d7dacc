// Tests of the keyboard: the BIOS ring of 15 keystrokes, the run-time's
// extended keys in two calls, and the translation of host keys into the
// keystrokes the BIOS stores.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "host/common/host_key.h"
#include "pc/machine/keyboard.h"

namespace pc {
namespace {

KeyStroke Char(std::uint8_t c, std::uint8_t scan = 0) { return KeyStroke{c, scan}; }

std::vector<KeyStroke> TakeAll(BiosKeyboard& bios) {
  std::vector<KeyStroke> out;
  while (!bios.Empty()) out.push_back(bios.Take());
  return out;
}

TEST(BiosKeyboard, HoldsFifteenKeysInOrderAndDropsTheRest) {
  BiosKeyboard bios;
  std::vector<KeyStroke> stored;
  for (std::uint8_t i = 0; i < 20; ++i) {
    const KeyStroke k = Char(static_cast<std::uint8_t>('a' + i), i);
    const bool kept = bios.Store(k);
    EXPECT_EQ(kept, i < 15) << "key " << int{i};
    if (kept) stored.push_back(k);
  }
  EXPECT_EQ(bios.Size(), 15u);
  EXPECT_EQ(TakeAll(bios), stored);
  EXPECT_TRUE(bios.Empty());
}

TEST(BiosKeyboard, OrderHoldsAcrossTheWrapOfTheRing) {
  // Start the ring at every position, fill it, and read it back whole.
  for (std::size_t shift = 0; shift < BiosKeyboard::kCapacity; ++shift) {
    SCOPED_TRACE(testing::Message() << "ring start " << shift);
    BiosKeyboard bios;
    for (std::size_t i = 0; i < shift; ++i) {
      bios.Store(Char('x'));
      bios.Take();
    }
    std::vector<KeyStroke> stored;
    for (std::uint8_t i = 0; i < 15; ++i) {
      stored.push_back(Char(static_cast<std::uint8_t>('A' + i)));
      ASSERT_TRUE(bios.Store(stored.back()));
    }
    EXPECT_FALSE(bios.Store(Char('!')));
    // Taking one makes room for exactly one.
    EXPECT_EQ(bios.Take(), stored.front());
    stored.erase(stored.begin());
    EXPECT_TRUE(bios.Store(Char('Z')));
    stored.push_back(Char('Z'));
    EXPECT_FALSE(bios.Store(Char('!')));
    EXPECT_EQ(TakeAll(bios), stored);
  }
}

TEST(CrtKeyboard, ExtendedKeyGivesZeroThenItsScanCode) {
  BiosKeyboard bios;
  CrtKeyboard crt(bios);
  EXPECT_FALSE(crt.KeyPressed());
  bios.Store(KeyStroke{0, 71});      // Home
  bios.Store(KeyStroke{'G', 0x22});  // 'G': one call, its scan code unused
  bios.Store(KeyStroke{0, 81});      // PgDn

  struct Step {
    std::uint8_t read;
    bool pressedAfter;
  };
  constexpr std::array<Step, 5> kSteps = {{
      {0, true},  // the scan code waits, though the BIOS ring holds it no more
      {71, true},
      {'G', true},
      {0, true},
      {81, false},
  }};
  for (std::size_t i = 0; i < kSteps.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "read " << i);
    ASSERT_TRUE(crt.KeyPressed());
    EXPECT_EQ(crt.ReadKey(), kSteps[i].read);
    EXPECT_EQ(crt.KeyPressed(), kSteps[i].pressedAfter);
  }
  // The waiting scan code takes no room in the ring: 15 more fit after a 0.
  bios.Store(KeyStroke{0, 72});
  EXPECT_EQ(crt.ReadKey(), 0);
  for (int i = 0; i < 15; ++i) EXPECT_TRUE(bios.Store(Char('a')));
  EXPECT_EQ(crt.ReadKey(), 72);
  EXPECT_EQ(crt.ReadKey(), 'a');
}

HostKeyEvent Key(HostKey key, bool numLock = false, bool shift = false) {
  HostKeyEvent e;
  e.key = key;
  e.numLock = numLock;
  e.shift = shift;
  return e;
}

HostKeyEvent Typed(char32_t c) {
  HostKeyEvent e;
  e.key = HostKey::Character;
  e.character = c;
  return e;
}

TEST(MapHostKey, KeysGiveTheBiosKeystrokes) {
  struct Case {
    const char* name;
    HostKeyEvent event;
    std::optional<KeyStroke> stroke;
    bool characterOnly;  // compare the character only (the scan code is free)
  };
  const KeyStroke home{0, 71}, end{0, 79}, pgUp{0, 73}, pgDn{0, 81};
  const std::vector<Case> kCases = {
      {"Home", Key(HostKey::Home), home, false},
      {"End", Key(HostKey::End), end, false},
      {"PgUp", Key(HostKey::PageUp), pgUp, false},
      {"PgDn", Key(HostKey::PageDown), pgDn, false},
      // NumLock on does not change the grey keys.
      {"Home, NumLock on", Key(HostKey::Home, true), home, false},
      {"keypad 7, NumLock off", Key(HostKey::Keypad7), home, false},
      {"keypad 1, NumLock off", Key(HostKey::Keypad1), end, false},
      {"keypad 9, NumLock off", Key(HostKey::Keypad9), pgUp, false},
      {"keypad 3, NumLock off", Key(HostKey::Keypad3), pgDn, false},
      {"keypad 7, NumLock on", Key(HostKey::Keypad7, true), KeyStroke{'7', 71}, false},
      {"keypad 1, NumLock on", Key(HostKey::Keypad1, true), KeyStroke{'1', 79}, false},
      {"keypad 9, NumLock on", Key(HostKey::Keypad9, true), KeyStroke{'9', 73}, false},
      {"keypad 3, NumLock on", Key(HostKey::Keypad3, true), KeyStroke{'3', 81}, false},
      // Shift turns NumLock round.
      {"keypad 7, NumLock on, Shift", Key(HostKey::Keypad7, true, true), home, false},
      {"keypad 3, NumLock on, Shift", Key(HostKey::Keypad3, true, true), pgDn, false},
      {"keypad 7, NumLock off, Shift", Key(HostKey::Keypad7, false, true), KeyStroke{'7', 71},
       false},
      {"keypad 5, NumLock off", Key(HostKey::Keypad5), std::nullopt, false},
      {"Up", Key(HostKey::Up), KeyStroke{0, 72}, false},
      {"Left", Key(HostKey::Left), KeyStroke{0, 75}, false},
      {"Right", Key(HostKey::Right), KeyStroke{0, 77}, false},
      {"Down", Key(HostKey::Down), KeyStroke{0, 80}, false},
      {"keypad 8, NumLock off", Key(HostKey::Keypad8), KeyStroke{0, 72}, false},
      {"Esc", Key(HostKey::Escape), KeyStroke{27, 0x01}, false},
      {"Enter", Key(HostKey::Enter), KeyStroke{13, 0x1C}, false},
      {"keypad Enter", Key(HostKey::KeypadEnter), KeyStroke{13, 0x1C}, true},
      {"Backspace", Key(HostKey::Backspace), KeyStroke{8, 0x0E}, false},
      {"Tab", Key(HostKey::Tab), KeyStroke{9, 0x0F}, false},
      // Capital letters are the turning keys' own codes; a small g is not.
      {"G", Typed('G'), KeyStroke{71, 0x22}, false},
      {"O", Typed('O'), KeyStroke{79, 0x18}, false},
      {"Q", Typed('Q'), KeyStroke{81, 0x10}, false},
      {"I", Typed('I'), KeyStroke{73, 0x17}, false},
      {"g", Typed('g'), KeyStroke{103, 0x22}, false},
      {"space", Typed(' '), KeyStroke{' ', 0x39}, false},
      {"~", Typed('~'), KeyStroke{'~', 0x29}, true},
      // Cyrillic letters give their code page 866 bytes.
      {"А", Typed(U'А'), Char(0x80), true},
      {"П", Typed(U'П'), Char(0x8F), true},
      {"Я", Typed(U'Я'), Char(0x9F), true},
      {"а", Typed(U'а'), Char(0xA0), true},
      {"п", Typed(U'п'), Char(0xAF), true},
      {"р", Typed(U'р'), Char(0xE0), true},
      {"я", Typed(U'я'), Char(0xEF), true},
      {"Ё", Typed(U'Ё'), Char(0xF0), true},
      {"ё", Typed(U'ё'), Char(0xF1), true},
      // Characters that have no byte, and controls that no key types.
      {"euro sign", Typed(U'€'), std::nullopt, false},
      {"Greek alpha", Typed(U'α'), std::nullopt, false},
      {"emoji", Typed(U'\U0001F95A'), std::nullopt, false},
      {"a control character", Typed(U'\x07'), std::nullopt, false},
      {"DEL", Typed(U'\x7F'), std::nullopt, false},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    const std::optional<KeyStroke> got = MapHostKey(k.event);
    ASSERT_EQ(got.has_value(), k.stroke.has_value());
    if (!got) continue;
    EXPECT_EQ(int{got->character}, int{k.stroke->character});
    if (!k.characterOnly) {
      EXPECT_EQ(int{got->scan}, int{k.stroke->scan});
    }
  }
}

}  // namespace
}  // namespace pc
