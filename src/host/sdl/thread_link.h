// What the program's thread and the main thread hand each other, and how
// each wakes the other: the newest frame, the keys the window received,
// Ctrl-Break, a request to open or close the window with its answer, and
// the program's end.  The main thread is woken by an SDL event of its own;
// the program's thread waits on a condition variable for its answer, and a
// key or Ctrl-Break nudges its clock, so that a program sleeping ahead of
// time takes them in at once.
#pragma once

#include <SDL.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>

#include "host/sdl/thread_pacer.h"
#include "pc/machine/face.h"
#include "pc/machine/keyboard.h"
#include "pc/machine/screen.h"

namespace pc {

class ThreadLink {
 public:
  // Keys received and not yet taken in by the machine; more are dropped
  // (each said on the trace, frame_trace.h).
  static constexpr std::size_t kKeyQueue = 16;
  enum class Request { None, Open, Close };
  // What an SDL event of the link's own type says.
  enum Wake : Sint32 { kFrame = 1, kDisplay, kEnded, kInterrupt };

  // Main thread, after SDL_Init(SDL_INIT_EVENTS): registers the event type.
  ThreadLink();
  ThreadLink(const ThreadLink&) = delete;
  ThreadLink& operator=(const ThreadLink&) = delete;

  // Before the program's thread starts: the clock its waits sleep on.
  void NudgeOnInput(HostClock& clock) { programClock_ = &clock; }

  // Program's thread: asks the main thread to open or close the window and
  // waits for its answer.
  bool Ask(Request request);
  // Program's thread: the newest frame; the main thread is woken once for
  // however many frames come before it takes one.
  void PostFrame(const Screen& screen);
  // Program's thread: hands the keys and Ctrl-Break received to the machine.
  void TakeInput(KeyboardInput& input);
  void ProgramEnded();

  // Main thread.
  bool IsWake(const SDL_Event& e) const { return eventType_ != 0 && e.type == eventType_; }
  // The newest frame into `out`, if one came since the last; and the wake
  // for the next.
  bool TakeFrame(Screen& out);
  Request PendingRequest();
  void Answer(bool ok);
  void QueueKey(const KeyStroke& key);
  bool Ended() const { return ended_.load(); }

  // Any thread.
  void Break();
  void Post(Wake what);

 private:
  Uint32 eventType_ = 0;
  std::mutex mutex_;
  std::condition_variable answered_;
  Request request_ = Request::None;  // under mutex_
  bool answer_ = false;
  Screen frame_;  // the newest frame, under mutex_
  bool frameNew_ = false;
  std::atomic<bool> framePosted_{false};
  std::array<KeyStroke, kKeyQueue> keys_{};  // under mutex_
  std::size_t keyCount_ = 0;
  std::atomic<bool> keysWaiting_{false};
  std::atomic<bool> breakWaiting_{false};
  std::atomic<bool> ended_{false};
  HostClock* programClock_ = nullptr;
};

}  // namespace pc
