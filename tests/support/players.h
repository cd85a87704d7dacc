// Players for the headless machine: a seeded player that watches the chutes
// and turns the wolf to the egg that leaves next (with a chosen skill and
// random stray keys), the perfect player as one style of it, and the host
// keys they type.  Hand a player to HeadlessFace::onCollect.
//
// The player judges which egg leaves next as each pass begins (its clock
// count moves on), when every chute's count stands as the last pass left
// it and the pass's slots are drawn, by playing the passes out; it holds
// to that egg through the pass, and turns the wolf then, before the pass
// examines any chute.  (In the middle of a pass the chutes already
// examined are a pass ahead of the others: a player judging there turned
// between two eggs whose counts were close.)  Its judgement changes only
// when the game changes which egg leaves first: an empty chute armed by
// chance steps, ends passes early, and holds back the chutes after it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <random>

#include "game/game.h"
#include "host/headless/headless_face.h"

namespace testing_support {

// Wolf position that catches each chute's egg, by chute 1-4.
inline constexpr std::uint8_t kCatchPosition[5] = {0, 1, 4, 2, 3};

// The game's rules for a chute's steps, as the player knows them: a chute
// counts the passes it is armed (its slot drawn as 0, or an egg in it), and
// steps at kStepPasses; a step ends the pass, and the chutes after it wait.
inline constexpr std::uint16_t kStepPasses = 500;

// Of the eggs at the end of their chutes, the one that leaves first, by the
// counts as a pass begins (0 if none stands there): the passes played out
// with the chutes as they are.  Chutes armed later start from 0 and cannot
// step before an egg at the end leaves.
inline int EggLeavingFirst() {
  std::uint16_t count[5];
  std::uint8_t step[5];
  bool armed[5];
  bool any = false;
  for (int k = 1; k <= 4; ++k) {
    count[k] = game.stepCounter[k];
    step[k] = game.eggStep[k];
    armed[k] = game.slot[k] == 0 || step[k] > 0;
    any = any || step[k] == 4;
  }
  if (!any) return 0;
  for (int pass = 0; pass <= 4 * kStepPasses; ++pass) {
    for (int k = 1; k <= 4; ++k) {
      if (!armed[k] || ++count[k] < kStepPasses) continue;
      if (step[k] == 4) return k;
      ++step[k];
      count[k] = 0;
      break;
    }
  }
  return 0;
}

// The routes a player has to a pose: the named keys, the keypad with NumLock
// off, NumLock on with Shift, or the capital letters.
enum class Route { Named, Keypad, ShiftedKeypad, Letter, Any };

// A host key that turns the wolf to `wolfPos` (1-4) by `route`.
inline pc::HostKeyEvent PoseKey(std::uint8_t wolfPos, Route route) {
  using pc::HostKey;
  static constexpr HostKey kNamed[5] = {HostKey::Character, HostKey::Home, HostKey::End,
                                        HostKey::PageDown, HostKey::PageUp};
  static constexpr HostKey kKeypad[5] = {HostKey::Character, HostKey::Keypad7, HostKey::Keypad1,
                                         HostKey::Keypad3, HostKey::Keypad9};
  static constexpr char32_t kLetter[5] = {0, 'G', 'O', 'Q', 'I'};
  pc::HostKeyEvent e;
  switch (route) {
    case Route::Named: e.key = kNamed[wolfPos]; break;
    case Route::Keypad: e.key = kKeypad[wolfPos]; break;
    case Route::ShiftedKeypad:
      e.key = kKeypad[wolfPos];
      e.numLock = true;
      e.shift = true;
      break;
    default:
      e.key = HostKey::Character;
      e.character = kLetter[wolfPos];
      break;
  }
  return e;
}

// The route numbered `n`, taken modulo the four routes.
inline Route RouteOf(std::uint64_t n) { return static_cast<Route>(n % 4); }

// A key that turns nothing: small letters (also the small g, o, q, i),
// digits, arrows, function keys, the keypad with NumLock on, Enter, Tab,
// Backspace, Cyrillic letters, Ctrl and Alt letters.
inline pc::HostKeyEvent StrayKey(std::mt19937_64& rng) {
  using pc::HostKey;
  pc::HostKeyEvent e;
  switch (rng() % 10) {
    case 0: e.character = static_cast<char32_t>('a' + rng() % 26); break;
    case 1: e.character = static_cast<unsigned char>("goqi"[rng() % 4]); break;
    case 2: e.character = static_cast<char32_t>('0' + rng() % 10); break;
    case 3: e.key = static_cast<HostKey>(static_cast<int>(HostKey::Up) + rng() % 4); break;
    case 4: e.key = static_cast<HostKey>(static_cast<int>(HostKey::F1) + rng() % 10); break;
    case 5:
      e.key = static_cast<HostKey>(static_cast<int>(HostKey::Keypad0) + rng() % 10);
      e.numLock = true;
      break;
    case 6: e.key = static_cast<HostKey>(static_cast<int>(HostKey::Enter) + rng() % 3); break;
    case 7: e.character = static_cast<char32_t>(0x0410 + rng() % 64); break;
    case 8:
      e.character = static_cast<char32_t>('a' + rng() % 26);
      e.ctrl = true;
      break;
    default:
      e.character = static_cast<char32_t>('a' + rng() % 26);
      e.alt = true;
      break;
  }
  return e;
}

struct PlayerStyle {
  // Chance that the player turns the wolf to an egg about to leave.
  double skill = 1.0;
  // The route of the pose keys; Any draws one for each press.
  Route route = Route::Any;
  // Mean machine time between stray keys; none if zero.
  pc::MachineTime strayEvery{};
  // Whether stray keys may be pose keys too (else only keys that turn
  // nothing).
  bool strayPoses = false;
  // Catch until the score reaches this, then turn away from every egg.
  std::uint16_t missFromScore = 1001;
  // Machine time at which Esc is pressed, if ever.
  std::optional<pc::MachineTime> escAt;

  // Catches every egg with the capital letters until `missFrom`.
  static PlayerStyle Perfect(std::uint16_t missFrom = 1001) {
    PlayerStyle style;
    style.route = Route::Letter;
    style.missFromScore = missFrom;
    return style;
  }
};

// Watches the game at every interrupt window and presses keys at that
// moment, as a player at the keyboard would.
class Player {
 public:
  // Where the player's keys go: a face's PressAt, or a recorder.
  using Keys = std::function<void(pc::MachineTime at, const pc::HostKeyEvent& key)>;

  Player(Keys keys, PlayerStyle style, std::uint64_t seed)
      : keys_(std::move(keys)), style_(style), rng_(seed) {
    if (style_.strayEvery > pc::MachineTime::zero()) nextStray_ = Gap();
  }
  Player(pc::HeadlessFace& face, PlayerStyle style, std::uint64_t seed = 0)
      : Player([&face](pc::MachineTime at, const pc::HostKeyEvent& key) { face.PressAt(at, key); },
               style, seed) {}

  void operator()(pc::MachineTime now) {
    if (style_.escAt && now >= *style_.escAt && !escSent_) {
      escSent_ = true;
      keys_(now, pc::HostKeyEvent{pc::HostKey::Escape});
    }
    if (style_.strayEvery > pc::MachineTime::zero() && now >= nextStray_) {
      nextStray_ = now + Gap();
      if (style_.strayPoses && rng_() % 2) {
        keys_(now, PoseKey(static_cast<std::uint8_t>(1 + rng_() % 4), RouteOf(rng_())));
      } else {
        keys_(now, StrayKey(rng_));
      }
    }
    // Every miss, also those a milestone forgives later.
    if (game.misses > missesBefore_) misses_ += game.misses - missesBefore_;
    missesBefore_ = game.misses;
    // The egg that leaves next, judged as each pass begins.
    if (decided_ != 0 && game.eggStep[decided_] != 4) decided_ = 0;
    int next = decided_;
    if (game.clockPasses != passSeen_) {
      passSeen_ = game.clockPasses;
      next = EggLeavingFirst();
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
    const Route route = style_.route == Route::Any ? RouteOf(rng_()) : style_.route;
    keys_(now, PoseKey(target_, route));
  }

  // The eggs missed so far, counted as they fall: also those a milestone
  // has forgiven since.
  int Misses() const { return misses_; }

 private:
  pc::MachineTime Gap() {
    return pc::MachineTime{
        static_cast<std::int64_t>(std::exponential_distribution<double>(1.0)(rng_) *
                                  static_cast<double>(style_.strayEvery.count()))};
  }

  Keys keys_;
  PlayerStyle style_;
  std::mt19937_64 rng_;
  pc::MachineTime nextStray_{};
  bool escSent_ = false;
  int decided_ = 0;
  int passSeen_ = -1;  // the game's clock count of the pass last judged
  int misses_ = 0;
  int missesBefore_ = 0;  // game.misses as last seen
  std::uint8_t target_ = 0;
  std::uint8_t pressed_ = 0;
  pc::MachineTime pressedAt_{};
};

}  // namespace testing_support
