// Running a program with the SDL face: the parts of one run (the sound
// card, the window, the gamepads, the hand-over between the threads, the
// face and the main thread's event loop), the program on its own thread
// while the main thread handles the window, and the signals: SIGINT,
// SIGTERM and SIGHUP as Ctrl-Break, SIGPIPE as a write error.
#pragma once

#include <functional>

#include "host/common/game_record.h"
#include "host/common/settings.h"
#include "host/sdl/sdl_audio.h"
#include "host/sdl/sdl_events.h"
#include "host/sdl/sdl_face.h"
#include "host/sdl/sdl_gamepads.h"
#include "host/sdl/sdl_window.h"
#include "host/sdl/thread_link.h"
#include "pc/machine/machine.h"

namespace pc {

class SdlSession {
 public:
  // Main thread, after SDL_Init(SDL_INIT_EVENTS): opens the sound card
  // (none: the speaker stays silent).
  SdlSession() = default;
  SdlSession(const SdlSession&) = delete;
  SdlSession& operator=(const SdlSession&) = delete;

  // Main thread: runs `program` on a machine with this face on a thread of
  // its own, and handles the window here until it ends; its exit code.
  // With `replay`, the game recorded there is played back.
  int Run(const std::function<void()>& program, MachineConfig machine = {},
          const Settings& settings = {}, const GameRecording* replay = nullptr);
  // Any thread: Ctrl-Break, and no more waiting.
  void Interrupt() { face_.Interrupt(); }
  // Any thread: the exit code with which to end the process at once (see
  // SdlFace::StopNow).
  int StopNow() { return face_.StopNow(); }

 private:
  // Torn down in the reverse order: the loop, the face (its text flushed),
  // the sound card, the gamepads, the window.  The gamepads come up before
  // the sound card: they set one of SDL's hints, and SDL's hints are not
  // safe to add to once the sound card's thread runs and reads them.
  ThreadLink link_;
  SdlWindow window_;
  SdlGamepads pads_;
  SdlAudio audio_;
  SdlFace face_{link_, audio_};
  SdlEventLoop loop_{link_, window_, face_, pads_, audio_};
};

// Runs a program as the player's program: SDL and the sound card come up,
// the program runs with the session, and SIGINT, SIGTERM and SIGHUP (the
// terminal closed) act as Ctrl-Break, as closing the window does; a second
// one ends the process at once, with Ctrl-Break's "^C" and 255 unless the
// program has already ended.  SIGPIPE is ignored, so a reader gone is a
// write error; SIGQUIT keeps its default.  The program runs on the machine
// `machine` names, with the player's `settings`.  Returns the program's
// exit code.
int RunWithSdl(const std::function<void()>& program, MachineConfig machine = {},
               const Settings& settings = {}, const GameRecording* replay = nullptr);

}  // namespace pc
