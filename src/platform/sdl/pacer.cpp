// Pacing machine time against the host's monotonic clock.
#include "platform/sdl/pacer.h"

#include <sys/prctl.h>

#include <chrono>

namespace pc {
namespace {

constexpr std::int64_t kTwoStageNs = 1'000'000;
constexpr std::int64_t kFinalStageNs = 500'000;

}  // namespace

std::int64_t SteadyHostClock::Now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void SteadyHostClock::WaitUntil(std::int64_t deadlineNs) {
  thread_local bool slackLowered = false;
  if (!slackLowered) {
    // The kernel may otherwise let a timed wait run 50 µs long.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    slackLowered = true;
  }
  const std::chrono::steady_clock::time_point deadline{std::chrono::nanoseconds(deadlineNs)};
  std::unique_lock lock(mutex_);
  wake_.wait_until(lock, deadline, [&] { return woken_; });
}

void SteadyHostClock::Wake() {
  {
    std::lock_guard lock(mutex_);
    woken_ = true;
  }
  wake_.notify_all();
}

bool Pacer::Start(MachineTime t) {
  if (started_) return false;
  started_ = true;
  epochHostNs_ = clock_.NowNs();
  epochTime_ = t;
  return true;
}

std::int64_t Pacer::HostTimeOf(MachineTime t) {
  Start(t);
  return epochHostNs_ + (t - epochTime_) / 1000;
}

void Pacer::PaceTo(MachineTime t) {
  if (Hurrying() || Start(t)) return;
  std::int64_t now = clock_.NowNs();
  const std::int64_t deadline = HostTimeOf(t);
  if (now - deadline > stallNs_) {
    // The host did not run us for a while: go on from here at the pace of
    // machine time, rather than rushing through what was missed.
    epochHostNs_ = now;
    epochTime_ = t;
    ++stalls_;
    return;
  }
  while (now < deadline && !Hurrying()) {
    // A long sleep ends later than a short one (the CPU has gone deeper
    // idle): sleep to just short of the deadline first, then to it.
    clock_.WaitUntil(deadline - now > kTwoStageNs ? deadline - kFinalStageNs : deadline);
    now = clock_.NowNs();
  }
}

void Pacer::Hurry() {
  hurry_.store(true, std::memory_order_relaxed);
  clock_.Wake();
}

}  // namespace pc
