// Deadlines of machine time on the host clock, and when to yield.
#include "platform/web/pacer.h"

namespace pc::web {

std::optional<double> Pacer::Step(MachineTime now, double hostMs) {
  if (!started_) {
    // Machine time `now` is due now: the clock starts with the program.
    started_ = true;
    baseMs_ = hostMs - ToMilliseconds(now);
    lastYieldMs_ = hostMs;
  }
  double ahead = DeadlineOf(now) - hostMs;
  if (ahead < -config_.stallMs) {
    baseMs_ -= ahead;
    ahead = 0.0;
    ++rebases_;
  }
  if (ahead >= config_.minSleepMs) return ahead;
  if (hostMs - lastYieldMs_ >= config_.maxRunMs) return 0.0;
  return std::nullopt;
}

}  // namespace pc::web
