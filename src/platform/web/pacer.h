// Pacing machine time against the page's clock.  The browser cannot block,
// so the program yields: whenever machine time has run ahead of the host's
// clock, the face sleeps until the host clock reaches it (an absolute
// deadline, so short and long sleeps add up to the right time), and it
// yields at least every so often even when it is behind, so the page keeps
// drawing and taking keys.  After a stall (a hidden tab, a busy machine)
// it takes the clock anew instead of racing to catch up.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/machine/machine_time.h"

namespace pc::web {

struct PacerConfig {
  // Sleep only when at least this far ahead: the browser's timers are no
  // finer, and machine time may run this much ahead of the clock.
  double minSleepMs = 2.0;
  // Behind by more than this: a stall.  The machine then goes on from the
  // clock's present instead of running fast until it has caught up.
  double stallMs = 250.0;
  // The longest the program keeps the page without yielding.
  double maxRunMs = 50.0;
};

class Pacer {
 public:
  explicit Pacer(PacerConfig config = {}) : config_(config) {}

  // Machine time has reached `now` at host time `hostMs`: the time to sleep
  // in milliseconds (0: yield once), or nothing to go on at once.
  std::optional<double> Step(MachineTime now, double hostMs);
  // The face has yielded (slept) and is back at host time `hostMs`.
  void Yielded(double hostMs) { lastYieldMs_ = hostMs; }

  // Host time at which machine time `t` is due, and the machine time due at
  // host time `hostMs`.
  double DeadlineOf(MachineTime t) const { return baseMs_ + ToMilliseconds(t); }
  MachineTime MachineTimeAt(double hostMs) const {
    return static_cast<MachineTime>((hostMs - baseMs_) *
                                    static_cast<double>(kPicosecondsPerMillisecond));
  }
  bool started() const { return started_; }
  // How often the clock was taken anew after a stall.
  std::uint64_t rebases() const { return rebases_; }
  const PacerConfig& config() const { return config_; }

 private:
  PacerConfig config_;
  bool started_ = false;
  double baseMs_ = 0.0;  // host time of machine time 0
  double lastYieldMs_ = 0.0;
  std::uint64_t rebases_ = 0;
};

}  // namespace pc::web
