// Deadlines of machine time on the page's clock, and when to yield.
#include "host/web/yield_pacer.h"

namespace pc::web {

std::optional<PageTime> YieldPacer::Step(MachineTime now, PageTime host) {
  if (!started_) {
    // Machine time `now` is due now: the clock starts with the program.
    started_ = true;
    base_ = host - PageTime(now);
    lastYield_ = host;
  }
  PageTime ahead = DeadlineOf(now) - host;
  if (ahead < -config_.stall) {
    base_ -= ahead;
    ahead = PageTime::zero();
    ++rebases_;
  }
  if (ahead >= config_.minSleep) return ahead;
  if (host - lastYield_ >= config_.maxRun) return PageTime::zero();
  return std::nullopt;
}

}  // namespace pc::web
