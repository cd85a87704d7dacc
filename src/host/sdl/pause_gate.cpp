// Holding the program's thread while the player pauses.
#include "host/sdl/pause_gate.h"

namespace pc {

void PauseGate::Set(bool paused) {
  {
    std::lock_guard lock(mutex_);
    if (released_) paused = false;
    asked_.store(paused, std::memory_order_release);
  }
  over_.notify_all();
  // A program asleep ahead of time stops at once.
  if (paused) clock_.Nudge();
}

void PauseGate::Release() {
  {
    std::lock_guard lock(mutex_);
    released_ = true;
    asked_.store(false, std::memory_order_release);
  }
  over_.notify_all();
}

bool PauseGate::Hold() {
  std::unique_lock lock(mutex_);
  if (!asked_.load(std::memory_order_acquire) || released_) return false;
  over_.wait(lock, [&] { return !asked_.load(std::memory_order_acquire) || released_; });
  return true;
}

}  // namespace pc
