// The emulated PC's face on the player's desktop, as the program's thread
// sees it: machine time paced to the host's clock by sleeping, keys and
// frames handed over to and from the main thread, the speaker to the sound
// card, the text screen to the terminal, the files of the current folder;
// and the player's pause, which holds the program (and so machine time)
// where it paces itself.
// The main thread (sdl_events.h) owns the window; sdl_run.h puts them
// together.
#pragma once

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string_view>

#include "host/common/game_record.h"
#include "host/common/posix_files.h"
#include "host/common/terminal_charset.h"
#include "host/common/terminal_text.h"
#include "host/sdl/pause_gate.h"
#include "host/sdl/sdl_audio.h"
#include "host/sdl/thread_link.h"
#include "host/sdl/thread_pacer.h"
#include "pc/machine/face.h"

namespace pc {

class SdlFace final : public Face {
 public:
  SdlFace(ThreadLink& link, SdlAudio& audio) : link_(link), audio_(audio) {
    link_.NudgeOnInput(clock_);
    pacer_.StopWaitingFor(pause_.Asked());
  }
  SdlFace(const SdlFace&) = delete;
  SdlFace& operator=(const SdlFace&) = delete;

  // The program's thread.
  void PaceTo(MachineTime now) override;
  MachineTime Idle(MachineTime now) override;
  void CollectInput(MachineTime now, KeyboardInput& input) override;
  bool OpenDisplay() override;
  void CloseDisplay() override;
  void ShowFrame(const Screen& screen, MachineTime now) override;
  void KeysAnswered(std::string_view keys, const Screen& screen, MachineTime now) override;
  void SpeakerChanged(const SpeakerState& state, MachineTime now) override;
  TimeOfDay TimeOfDayAt(MachineTime now) override;
  void WriteText(std::string_view cp866) override;
  bool TextFailed() const override;
  void WriteStopText(std::string_view cp866) override;
  HostFiles& Files() override { return files_; }
  // The program's thread, when its run has ended with `code`.
  void ProgramEnded(int code);

  // Any thread (a signal's watcher too): Ctrl-Break, and the program is to
  // reach its end at once: no more waiting, no sound, no window.
  void Interrupt();
  bool Hurrying() const { return pacer_.Hurrying(); }
  // Before the program runs: the game is recorded into `recording` as it
  // is played (its keys at the machine times it took them in), or plays
  // back `replay`'s keys at theirs.  Either way the time of day counts on
  // from the game's start by machine time, as the recorded games have it,
  // so that a game played back does exactly what it did.
  void RecordInto(GameRecording* recording) { recording_ = recording; }
  void PlayBack(const GameRecording* replay) { replay_ = replay; }
  bool PlayingBack() const { return replay_ != nullptr; }

  // Main thread: the player's pause.  While it lasts the program's thread
  // stands at its pacing point, machine time with it, and the speaker is
  // quiet; a tone it cut plays its rest when the program goes on.
  void SetPaused(bool paused) { pause_.Set(paused); }
  bool Paused() const { return pause_.Paused(); }
  // Any thread, when the process must end at once (the program is held up
  // on its way out): the exit code to end it with.  The program's own when
  // it has ended, or is ending with a stop message already out (it is
  // given a moment); otherwise Ctrl-Break's, 255, after writing its "^C".
  // The text screen stays held, so nothing is written after.
  int StopNow();

 private:
  // Program's thread: holds it while the pause lasts, at machine time `now`
  // or the earlier one that was due as the pause came.
  void HoldPaused(MachineTime now);

  ThreadLink& link_;
  SdlAudio& audio_;
  SteadyHostClock clock_;
  ThreadPacer pacer_{clock_};
  PauseGate pause_{clock_};
  MachineTime lastSpeakerChange_{};  // program's thread
  // The game recorded or played back, and (the program's thread) how far.
  GameRecording* recording_ = nullptr;
  const GameRecording* replay_ = nullptr;
  std::size_t replayNext_ = 0;
  bool replayBroke_ = false;
  bool startKnown_ = false;
  TimeOfDay start_;
  // The text screen, written by the program's thread and, at a stop that
  // cannot wait, by StopNow.
  mutable std::mutex textMutex_;
  // In the terminal's own character set, as the locale names it.
  TerminalWriter text_{stdout, stderr, LocaleTerminalCharset()};
  bool stopWritten_ = false;  // under textMutex_
  std::atomic<int> endCode_{-1};
  PosixFiles files_;
};

}  // namespace pc
