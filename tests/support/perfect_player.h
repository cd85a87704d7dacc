// A player that watches the chutes and turns the wolf, with the capital
// letters, to the end of the chute whose egg leaves next (the egg at
// position 4 with the highest counter); from a given score on it turns him
// away from that chute instead.  Hand it to HeadlessFace::onCollect.
#pragma once

#include <cstdint>

#include "game/game.h"
#include "platform/headless/headless_face.h"

namespace testing_support {

class PerfectPlayer {
 public:
  explicit PerfectPlayer(pc::HeadlessFace& face, std::uint16_t missFromScore = 1001)
      : face_(face), missFrom_(missFromScore) {}

  void operator()(pc::MachineTime now) {
    int next = 0;
    for (int k = 1; k <= 4; ++k) {
      if (game.eggStep[k] != 4) continue;
      if (next == 0 || game.stepCounter[k] > game.stepCounter[next]) next = k;
    }
    if (next == 0) return;
    static constexpr char kLetter[5] = {0, 'G', 'O', 'Q', 'I'};  // by wolf position
    static constexpr std::uint8_t kCatch[5] = {0, 1, 4, 2, 3};   // by chute
    std::uint8_t target = kCatch[next];
    if (game.score >= missFrom_) target = static_cast<std::uint8_t>(target % 4 + 1);
    if (game.wolfPos == target) {
      pressed_ = 0;
      return;
    }
    if (pressed_ == target) return;  // on its way
    pressed_ = target;
    face_.PressAt(now, pc::HostKeyEvent{pc::HostKey::Character,
                                        static_cast<char32_t>(kLetter[target])});
  }

 private:
  pc::HeadlessFace& face_;
  std::uint16_t missFrom_;
  std::uint8_t pressed_ = 0;
};

}  // namespace testing_support
