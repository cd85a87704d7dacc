// Pacing the program's thread to the host's monotonic clock.
#include "host/sdl/thread_pacer.h"

#include <sys/prctl.h>

#include <chrono>

namespace pc {

HostTime SteadyHostClock::Monotonic() {
  return std::chrono::duration_cast<HostTime>(std::chrono::steady_clock::now().time_since_epoch());
}

bool SteadyHostClock::WaitUntil(HostTime deadline) {
  thread_local bool slackLowered = false;
  if (!slackLowered) {
    // The kernel may otherwise let a timed wait run 50 µs long.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    slackLowered = true;
  }
  const std::chrono::steady_clock::time_point due{
      std::chrono::steady_clock::duration{static_cast<std::int64_t>(deadline.count())}};
  std::unique_lock lock(mutex_);
  wake_.wait_until(lock, due, [&] { return woken_ || nudged_; });
  const bool nudged = nudged_;
  nudged_ = false;
  return nudged;
}

void SteadyHostClock::Wake() {
  {
    std::lock_guard lock(mutex_);
    woken_ = true;
  }
  wake_.notify_all();
}

void SteadyHostClock::Nudge() {
  {
    std::lock_guard lock(mutex_);
    nudged_ = true;
  }
  wake_.notify_all();
}

bool ThreadPacer::Start(MachineTime t) {
  if (started_) return false;
  started_ = true;
  epochHost_ = lastRead_ = clock_.Now();
  epochTime_ = t;
  return true;
}

HostTime ThreadPacer::HostTimeOf(MachineTime t) {
  Start(t);
  return epochHost_ + HostTimeOfMachine(t - epochTime_);
}

void ThreadPacer::PaceTo(MachineTime t) {
  if (Hurrying() || Start(t)) return;
  const HostTime due = HostTimeOf(t);
  // The clock has only moved on since it was last read: while `t` is due
  // within the lead of that reading, the program is not too far ahead, and
  // the clock need not be read (most short pauses).
  if (due - lastRead_ <= kLead + inputRun_) return;
  HostTime now = lastRead_ = clock_.Now();
  if (now - due > stall_) {
    // The host did not run us for a while: go on from here at the pace of
    // machine time, rather than rushing through what was missed.
    epochHost_ = now;
    epochTime_ = t;
    ++stalls_;
    return;
  }
  while (due - now > kLead + inputRun_ && !Hurrying()) {
    const HostTime wake = due - now > kLongSleep ? due - kEarlyWake : due;
    const bool nudged = clock_.WaitUntil(wake);
    inputRun_ = nudged ? kInputRun : HostTime::zero();
    now = lastRead_ = clock_.Now();
    if (nudged && stop_ && stop_->load(std::memory_order_acquire)) return;
  }
}

MachineTime ThreadPacer::MachineTimeAt(HostTime host) const {
  return epochTime_ + MachineTimeOfHost(host - epochHost_);
}

void ThreadPacer::Shift(HostTime by) {
  epochHost_ += by;
  lastRead_ = clock_.Now();
}

void ThreadPacer::Hurry() {
  hurry_.store(true, std::memory_order_relaxed);
  clock_.Wake();
}

}  // namespace pc
