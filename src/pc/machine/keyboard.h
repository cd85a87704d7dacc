// The BIOS keyboard as the run-time's KeyPressed and ReadKey see it: a ring
// of 15 keystrokes (character and scan code), full means dropped, and the
// run-time's own memory of the scan code of an extended key.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace pc {

// One keystroke as the BIOS stores it: the character (0 for an extended key)
// and the key's scan code.
struct KeyStroke {
  std::uint8_t character = 0;
  std::uint8_t scan = 0;
  friend bool operator==(const KeyStroke&, const KeyStroke&) = default;
};

class BiosKeyboard {
 public:
  static constexpr std::size_t kCapacity = 15;

  // Stores a keystroke; a full buffer drops it and answers false.
  bool Store(KeyStroke key);
  bool Empty() const { return count_ == 0; }
  std::size_t Size() const { return count_; }
  // Takes the oldest keystroke; only called when not empty.
  KeyStroke Take();
  void Clear() { head_ = count_ = 0; }

 private:
  std::array<KeyStroke, kCapacity> ring_{};
  std::size_t head_ = 0;
  std::size_t count_ = 0;
};

// The run-time's keyboard on top of the BIOS: ReadKey gives an extended key
// as 0 and keeps its scan code for the next call.
class CrtKeyboard {
 public:
  explicit CrtKeyboard(BiosKeyboard& bios) : bios_(bios) {}
  bool KeyPressed() const { return hasPendingScan_ || !bios_.Empty(); }
  // Only called when KeyPressed() is true.
  std::uint8_t ReadKey();
  void Reset() {
    hasPendingScan_ = false;
    pendingScan_ = 0;
  }

 private:
  BiosKeyboard& bios_;
  bool hasPendingScan_ = false;
  std::uint8_t pendingScan_ = 0;
};

}  // namespace pc
