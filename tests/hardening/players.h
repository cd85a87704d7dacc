// Players for the hardening tests: a seeded player that watches the chutes
// and turns the wolf to the egg that leaves next (with a chosen skill and
// random stray keys), and the host keys it types them with.
#pragma once

#include <cstdint>
#include <random>

#include "game/game.h"
#include "platform/headless/headless_face.h"

namespace hardening {

// Wolf position that catches each chute's egg, by chute 1-4.
inline constexpr std::uint8_t kCatchPosition[5] = {0, 1, 4, 2, 3};

// A host key that turns the wolf to `wolfPos` (1-4), by one of the routes a
// player has: the named keys, the keypad with NumLock off, NumLock on with
// Shift, or the capital letters.
inline pc::HostKeyEvent PoseKey(std::uint8_t wolfPos, int route) {
  using pc::HostKey;
  static constexpr HostKey kNamed[5] = {HostKey::Character, HostKey::Home, HostKey::End,
                                        HostKey::PageDown, HostKey::PageUp};
  static constexpr HostKey kKeypad[5] = {HostKey::Character, HostKey::Keypad7, HostKey::Keypad1,
                                         HostKey::Keypad3, HostKey::Keypad9};
  static constexpr char32_t kLetter[5] = {0, 'G', 'O', 'Q', 'I'};
  pc::HostKeyEvent e;
  switch (route % 4) {
    case 0: e.key = kNamed[wolfPos]; break;
    case 1: e.key = kKeypad[wolfPos]; break;
    case 2: e.key = kKeypad[wolfPos]; e.numLock = true; e.shift = true; break;
    default: e.key = HostKey::Character; e.character = kLetter[wolfPos]; break;
  }
  return e;
}

// A key that turns nothing: small letters (also the small g, o, q, i),
// digits, arrows, function keys, the keypad with NumLock on, Enter, Tab,
// Backspace, Cyrillic letters, Ctrl and Alt letters.
inline pc::HostKeyEvent StrayKey(std::mt19937_64& rng) {
  using pc::HostKey;
  pc::HostKeyEvent e;
  switch (rng() % 10) {
    case 0: e.character = static_cast<char32_t>('a' + rng() % 26); break;
    case 1: e.character = "goqi"[rng() % 4]; break;
    case 2: e.character = static_cast<char32_t>('0' + rng() % 10); break;
    case 3: e.key = static_cast<HostKey>(static_cast<int>(HostKey::Up) + rng() % 4); break;
    case 4: e.key = static_cast<HostKey>(static_cast<int>(HostKey::F1) + rng() % 10); break;
    case 5:
      e.key = static_cast<HostKey>(static_cast<int>(HostKey::Keypad0) + rng() % 10);
      e.numLock = true;
      break;
    case 6: e.key = static_cast<HostKey>(static_cast<int>(HostKey::Enter) + rng() % 3); break;
    case 7: e.character = static_cast<char32_t>(0x0410 + rng() % 64); break;
    case 8: e.character = static_cast<char32_t>('a' + rng() % 26); e.ctrl = true; break;
    default: e.character = static_cast<char32_t>('a' + rng() % 26); e.alt = true; break;
  }
  return e;
}

struct PlayerStyle {
  // Chance that the player turns the wolf to an egg about to leave.
  double skill = 1.0;
  // Mean machine time between stray keys; 0 for none.
  pc::MachineTime strayEvery = 0;
  // Whether stray keys may be pose keys too (else only keys that turn
  // nothing).
  bool strayPoses = false;
  // Catch until the score reaches this, then turn away from every egg.
  std::uint16_t missFromScore = 1001;
  // Machine time at which Esc is pressed; negative for never.
  pc::MachineTime escAt = -1;
};

// Watches the game at every interrupt window and presses keys through the
// face at that moment, as a player at the keyboard would.
class Player {
 public:
  Player(pc::HeadlessFace& face, PlayerStyle style, std::uint64_t seed)
      : face_(face), style_(style), rng_(seed) {
    if (style_.strayEvery > 0) nextStray_ = Gap();
  }

  void operator()(pc::MachineTime now) {
    if (style_.escAt >= 0 && now >= style_.escAt && !escSent_) {
      escSent_ = true;
      face_.PressAt(now, pc::HostKeyEvent{pc::HostKey::Escape});
    }
    if (style_.strayEvery > 0 && now >= nextStray_) {
      nextStray_ = now + Gap();
      if (style_.strayPoses && rng_() % 2) {
        face_.PressAt(now, PoseKey(static_cast<std::uint8_t>(1 + rng_() % 4), static_cast<int>(rng_())));
      } else {
        face_.PressAt(now, StrayKey(rng_));
      }
    }
    // The egg that leaves next: at position 4 with the highest count.
    int next = 0;
    for (int k = 1; k <= 4; ++k) {
      if (game.eggStep[k] != 4) continue;
      if (next == 0 || game.stepCounter[k] > game.stepCounter[next]) next = k;
    }
    if (next == 0) {
      decided_ = 0;
      return;
    }
    if (decided_ != next) {
      // One decision per egg: turn to it, or (lacking skill) leave it.
      decided_ = next;
      std::uint8_t target = kCatchPosition[next];
      if (game.score >= style_.missFromScore) target = static_cast<std::uint8_t>(target % 4 + 1);
      const bool tries = std::uniform_real_distribution<double>(0, 1)(rng_) < style_.skill;
      target_ = tries || game.score >= style_.missFromScore ? target : 0;
      pressed_ = 0;
    }
    if (target_ == 0) return;
    if (game.wolfPos == target_) {
      pressed_ = 0;
      return;
    }
    // A key on its way is given time to act (a fanfare holds the game up
    // for over two seconds), then pressed again.
    if (pressed_ == target_ && now - pressedAt_ < pc::Milliseconds(3000)) return;
    pressed_ = target_;
    pressedAt_ = now;
    face_.PressAt(now, PoseKey(target_, static_cast<int>(rng_())));
  }

 private:
  pc::MachineTime Gap() {
    return static_cast<pc::MachineTime>(
        std::exponential_distribution<double>(1.0)(rng_) * static_cast<double>(style_.strayEvery));
  }

  pc::HeadlessFace& face_;
  PlayerStyle style_;
  std::mt19937_64 rng_;
  pc::MachineTime nextStray_ = 0;
  bool escSent_ = false;
  int decided_ = 0;
  std::uint8_t target_ = 0;
  std::uint8_t pressed_ = 0;
  pc::MachineTime pressedAt_ = 0;
};

}  // namespace hardening
