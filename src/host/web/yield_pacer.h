// Pacing machine time against the page's clock.  The browser cannot block,
// so the program yields: whenever machine time has run ahead of the host's
// clock, the face sleeps until the host clock reaches it (an absolute
// deadline, so short and long sleeps add up to the right time), and it
// yields at least every so often even when it is behind, so the page keeps
// drawing and taking keys.  After a stall (a hidden tab, a busy machine)
// it takes the clock anew instead of racing to catch up.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "pc/machine/machine_time.h"

namespace pc::web {

// The page's clock, performance.now(): milliseconds, with a fraction.
using PageTime = std::chrono::duration<double, std::milli>;

struct YieldPacerConfig {
  // Sleep only when at least this far ahead: the browser's timers are no
  // finer, and machine time may run this much ahead of the clock.
  PageTime minSleep{2.0};
  // Behind by more than this: a stall.  The machine then goes on from the
  // clock's present instead of running fast until it has caught up.
  PageTime stall{250.0};
  // The longest the program keeps the page without yielding.
  PageTime maxRun{50.0};
};

class YieldPacer {
 public:
  explicit YieldPacer(YieldPacerConfig config = {}) : config_(config) {}

  // Machine time has reached `now` at page time `host`: the time to sleep
  // (0: yield once), or nothing to go on at once.
  std::optional<PageTime> Step(MachineTime now, PageTime host);
  // Sleep only from `ahead` on: how far machine time runs ahead, and so how
  // often the program wakes, from now on.
  void SetMinSleep(PageTime ahead) { config_.minSleep = ahead; }
  // The face has yielded (slept) and is back at page time `host`.
  void Yielded(PageTime host) { lastYield_ = host; }
  // The page was hidden for `length` with machine time stopped: machine
  // time goes on from where it was, not racing to catch up.
  void Paused(PageTime length) { base_ += length; }

  // Page time at which machine time `t` is due, and the machine time due at
  // page time `host`.
  PageTime DeadlineOf(MachineTime t) const { return base_ + PageTime(t); }
  MachineTime MachineTimeAt(PageTime host) const {
    return std::chrono::duration_cast<MachineTime>(host - base_);
  }
  bool started() const { return started_; }
  // How often the clock was taken anew after a stall.
  std::uint64_t rebases() const { return rebases_; }
  const YieldPacerConfig& config() const { return config_; }

 private:
  YieldPacerConfig config_;
  bool started_ = false;
  PageTime base_{};  // page time of machine time 0
  PageTime lastYield_{};
  std::uint64_t rebases_ = 0;
};

}  // namespace pc::web
