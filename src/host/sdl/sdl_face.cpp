// The program's thread's side of the SDL face.
#include "host/sdl/sdl_face.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "host/common/time_of_day.h"
#include "host/sdl/frame_trace.h"

namespace pc {

void SdlFace::PaceTo(MachineTime now) {
  audio_.Flush();
  pacer_.PaceTo(now);
  while (pause_.Paused() && !pacer_.Hurrying()) {
    HoldPaused(now);
    pacer_.PaceTo(now);
  }
}

void SdlFace::HoldPaused(MachineTime now) {
  const HostTime from = clock_.Now();
  // The pause stops the sound where machine time stood on the host's clock
  // (the program may have run a little ahead of it), not before the
  // speaker's last change.
  const MachineTime at = std::clamp(pacer_.MachineTimeAt(from), lastSpeakerChange_, now);
  if (audio_.Playing()) audio_.Pause(at, pacer_.HostTimeOf(at));
  pause_.Hold();
  const HostTime lasted = clock_.Now() - from;
  pacer_.Shift(lasted);
  if (audio_.Playing()) audio_.Resume(at, pacer_.HostTimeOf(at), lasted);
}

MachineTime SdlFace::Idle(MachineTime now) {
  // The processor halts until the next timer tick would look; a millisecond
  // keeps a key's answer quick.
  const MachineTime next = now + Milliseconds(1);
  PaceTo(next);
  return next;
}

namespace {

// The keys and the Ctrl-Break the machine takes in, kept in a recording at
// the machine time they came.
class RecordingInput final : public KeyboardInput {
 public:
  RecordingInput(KeyboardInput& input, GameRecording& recording, MachineTime now)
      : input_(input), recording_(recording), now_(now) {}
  void Key(KeyStroke key) override {
    recording_.keys.push_back({now_, key});
    input_.Key(key);
  }
  void Break() override {
    if (!recording_.breakAt) recording_.breakAt = now_;
    input_.Break();
  }

 private:
  KeyboardInput& input_;
  GameRecording& recording_;
  MachineTime now_;
};

}  // namespace

void SdlFace::CollectInput(MachineTime now, KeyboardInput& input) {
  if (replay_) {
    // The recorded keys and Ctrl-Break in their order, once their machine
    // time has come.
    const std::vector<GameRecording::Key>& keys = replay_->keys;
    for (;;) {
      const bool key = replayNext_ < keys.size() && keys[replayNext_].at <= now;
      const bool brk = replay_->breakAt && !replayBroke_ && *replay_->breakAt <= now;
      if (brk && (!key || *replay_->breakAt <= keys[replayNext_].at)) {
        replayBroke_ = true;
        input.Break();
      } else if (key) {
        input.Key(keys[replayNext_++].key);
      } else {
        break;
      }
    }
  }
  if (recording_) {
    RecordingInput recorded(input, *recording_, now);
    link_.TakeInput(recorded);
    return;
  }
  link_.TakeInput(input);
}

bool SdlFace::OpenDisplay() {
  // On the way out (window closed, signal) the program only has to reach
  // its break: it gets no window, and no error either.
  if (pacer_.Hurrying()) return true;
  return link_.Ask(ThreadLink::Request::Open);
}

void SdlFace::CloseDisplay() { link_.Ask(ThreadLink::Request::Close); }

void SdlFace::ShowFrame(const Screen& screen, MachineTime) {
  // The machine calls this only when a pixel changed its colour, so the
  // status line drawn over itself in every pass shows no new frame.
  link_.PostFrame(screen);
}

void SdlFace::KeysAnswered(std::string_view keys, const Screen& screen, MachineTime) {
  TraceKeysRead(keys, screen);
}

void SdlFace::SpeakerChanged(const SpeakerState& state, MachineTime now) {
  const HostTime due = pacer_.HostTimeOf(now);
  lastSpeakerChange_ = now;
  TraceSpeaker(due, now, state.sounding ? state.divisor : 0);
  if (audio_.Playing() && !pacer_.Hurrying()) audio_.Push(state, now, due);
  audio_.TraceStalls();
}

TimeOfDay SdlFace::TimeOfDayAt(MachineTime now) {
  if (!recording_ && !replay_) return LocalTimeOfDay();
  if (!startKnown_) {
    // Recording: the clock as the game first reads it, counted back to
    // power-on; played back: the recorded start.
    start_ = replay_ ? replay_->start : TimeOfDayBefore(LocalTimeOfDay(), now);
    if (recording_) recording_->start = start_;
    startKnown_ = true;
  }
  return TimeOfDayAfter(start_, now);
}

void SdlFace::WriteText(std::string_view cp866) {
  std::lock_guard lock(textMutex_);
  text_.Write(cp866);
}

bool SdlFace::TextFailed() const {
  std::lock_guard lock(textMutex_);
  return text_.Failed();
}

void SdlFace::WriteStopText(std::string_view cp866) {
  std::lock_guard lock(textMutex_);
  text_.WriteStop(cp866);
  stopWritten_ = true;
}

void SdlFace::ProgramEnded(int code) {
  std::lock_guard lock(textMutex_);
  endCode_.store(code);
}

int SdlFace::StopNow() {
  using std::chrono::milliseconds;
  std::unique_lock lock(textMutex_, std::defer_lock);
  // A program held up inside a write (a reader that does not read) keeps
  // the screen: nothing more can be written then, and the stop is
  // Ctrl-Break's.  The wait is a plain try_lock a millisecond apart: a
  // timed lock of the C++ library takes the mutex by a call that the
  // ThreadSanitizer of this compiler does not see, and then reports the
  // unlock as one of a mutex nobody held.
  const auto until = std::chrono::steady_clock::now() + milliseconds(500);
  while (!lock.try_lock()) {
    if (std::chrono::steady_clock::now() >= until) return 255;
    std::this_thread::sleep_for(milliseconds(1));
  }
  if (endCode_.load() >= 0) return endCode_.load();
  if (!stopWritten_) {
    text_.WriteStop("^C\r\n");
    stopWritten_ = true;
    // Held: the program writes nothing after it.
    lock.release();
    return 255;
  }
  // A stop has written its message, and the program is on its way out with
  // its code.
  lock.unlock();
  for (int i = 0; i < 200 && endCode_.load() < 0; ++i) std::this_thread::sleep_for(milliseconds(5));
  return endCode_.load() >= 0 ? endCode_.load() : 255;
}

void SdlFace::Interrupt() {
  TraceBreak();
  pause_.Release();
  link_.Break();
  pacer_.Hurry();
  audio_.Mute();
  link_.Post(ThreadLink::kInterrupt);
}

}  // namespace pc
