// The player's pause, between the main thread that sets it and the
// program's thread that it holds: the program stops at its next pacing
// point (its clock nudged, so a sleep ends at once) and waits there until
// the pause is over, or for good once the program is to end.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "host/sdl/thread_pacer.h"

namespace pc {

class PauseGate {
 public:
  explicit PauseGate(HostClock& clock) : clock_(clock) {}
  PauseGate(const PauseGate&) = delete;
  PauseGate& operator=(const PauseGate&) = delete;

  // Main thread: pauses or lets the program go on.
  void Set(bool paused);
  bool Paused() const { return asked_.load(std::memory_order_acquire); }
  // Any thread: no more holding, ever (the program is to end).
  void Release();

  // What the pacer watches to end a wait (ThreadPacer::StopWaitingFor).
  const std::atomic<bool>& Asked() const { return asked_; }
  // Program's thread: waits while the pause lasts; true if it waited.
  bool Hold();

 private:
  HostClock& clock_;
  std::atomic<bool> asked_{false};
  std::mutex mutex_;
  std::condition_variable over_;
  bool released_ = false;  // under mutex_
};

}  // namespace pc
