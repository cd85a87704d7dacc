// The hand-over between the program's thread and the main thread.
#include "host/sdl/thread_link.h"

#include "host/sdl/frame_trace.h"
#include "host/sdl/wake_gate.h"

namespace pc {

ThreadLink::ThreadLink() {
  const Uint32 type = SDL_RegisterEvents(1);
  // SDL_RegisterEvents gives -1 when no event numbers are left; 0 then stands for "no type", so
  // Post sends nothing and IsWake matches nothing.
  eventType_ = type == static_cast<Uint32>(-1) ? 0 : type;
}

void ThreadLink::Post(Wake what) {
  if (eventType_ == 0) return;
  SDL_Event e{};
  e.type = eventType_;
  e.user.code = what;
  // SDL wakes the main thread's wait by sending to the window: not while
  // the window is being destroyed.
  const auto gate = EnterWakeGate();
  SDL_PushEvent(&e);
}

bool ThreadLink::Ask(Request request) {
  std::unique_lock lock(mutex_);
  request_ = request;
  // Post takes the wake gate, so mutex_ is not held across it; an answer that comes before the
  // wait is still seen, as request_ is None by then.
  lock.unlock();
  Post(kDisplay);
  lock.lock();
  answered_.wait(lock, [&] { return request_ == Request::None; });
  return answer_;
}

void ThreadLink::PostFrame(const Screen& screen) {
  {
    std::lock_guard lock(mutex_);
    frame_ = screen;
    frameNew_ = true;
  }
  // Only the post that turns the flag on sends a wake: three frames before a TakeFrame make one
  // event, and the last frame wins.
  if (!framePosted_.exchange(true)) Post(kFrame);
}

void ThreadLink::TakeInput(KeyboardInput& input) {
  if (keysWaiting_.load(std::memory_order_acquire)) {
    std::array<KeyStroke, kKeyQueue> keys;
    std::size_t count;
    {
      std::lock_guard lock(mutex_);
      keys = keys_;
      count = keyCount_;
      keyCount_ = 0;
      keysWaiting_.store(false, std::memory_order_relaxed);
    }
    // Handed over from the copy, outside the lock, so QueueKey is not held up meanwhile.
    for (std::size_t i = 0; i < count; ++i) input.Key(keys[i]);
  }
  if (breakWaiting_.load(std::memory_order_relaxed) &&
      breakWaiting_.exchange(false, std::memory_order_acq_rel)) {
    input.Break();
  }
}

void ThreadLink::ProgramEnded() {
  ended_.store(true);
  Post(kEnded);
}

bool ThreadLink::TakeFrame(Screen& out) {
  // Cleared before the frame is copied: a frame stored after the copy then posts its own wake.
  // Cleared afterwards, that wake could be lost; this way the worst is a wake that finds frameNew_
  // false.
  framePosted_.store(false);
  std::lock_guard lock(mutex_);
  if (!frameNew_) return false;
  out = frame_;
  frameNew_ = false;
  return true;
}

ThreadLink::Request ThreadLink::PendingRequest() {
  std::lock_guard lock(mutex_);
  return request_;
}

void ThreadLink::Answer(bool ok) {
  {
    std::lock_guard lock(mutex_);
    answer_ = ok;
    request_ = Request::None;
  }
  answered_.notify_all();
}

void ThreadLink::QueueKey(const KeyStroke& key) {
  {
    std::lock_guard lock(mutex_);
    // With 16 keys waiting the new one is dropped and the older ones keep their order.
    if (keyCount_ == kKeyQueue) {
      TraceKeyDropped(key.character, key.scan);
      return;
    }
    keys_[keyCount_++] = key;
    keysWaiting_.store(true, std::memory_order_release);
  }
  if (programClock_) programClock_->Nudge();
}

void ThreadLink::Break() {
  breakWaiting_.store(true, std::memory_order_release);
  if (programClock_) programClock_->Nudge();
}

}  // namespace pc
