// The BIOS keystroke ring and the run-time's two-call extended keys.
#include "pc/machine/keyboard.h"

namespace pc {

bool BiosKeyboard::Store(KeyStroke key) {
  if (count_ == kCapacity) return false;
  // The free slot lies just past the newest key, wrapping round: head_ 13 with count_ 4 gives 17 %
  // 15, slot 2.
  ring_[(head_ + count_) % kCapacity] = key;
  ++count_;
  return true;
}

KeyStroke BiosKeyboard::Take() {
  const KeyStroke key = ring_[head_];
  head_ = (head_ + 1) % kCapacity;
  --count_;
  return key;
}

std::uint8_t CrtKeyboard::ReadKey() {
  // A scan code still owed goes out before the ring is touched, so keys stored between the two
  // calls cannot split the pair.
  if (hasPendingScan_) {
    hasPendingScan_ = false;
    return pendingScan_;
  }
  const KeyStroke key = bios_.Take();
  if (key.character == 0) {
    hasPendingScan_ = true;
    pendingScan_ = key.scan;
  }
  return key.character;
}

}  // namespace pc
