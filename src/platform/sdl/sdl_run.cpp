// A run of a program with the SDL face: SDL's hints, the signals, the
// program's thread.
#include "platform/sdl/sdl_run.h"

#include <pthread.h>
#include <signal.h>
#include <time.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/machine/machine.h"
#include "platform/sdl/frame_trace.h"

namespace pc {

int SdlSession::Run(const std::function<void()>& program) {
  int code = 0;
  Machine machine(face_);
  std::thread run([&] {
    // The program's thread hands the speaker's changes to the sound card
    // as their time comes: above other work of the desktop, where the
    // system lets it (root, or RealtimeKit through SDL), as SDL raises its
    // audio thread.  Else it runs as it is.
    SDL_SetThreadPriority(SDL_THREAD_PRIORITY_HIGH);
    code = RunProgram(machine, program);
    audio_.Drain();
    const SpeakerStreamStats sound = audio_.Stats();
    TraceSound(sound.stalls, sound.lateChanges, sound.outOfStep, sound.droppedChanges, sound.drift);
    link_.ProgramEnded();
  });
  loop_.Run();
  run.join();
  return code;
}

int RunWithSdl(const std::function<void()>& program) {
  // SIGINT and SIGTERM go to a watcher thread of ours: blocked here before
  // any other thread starts (SDL's own included), so no other thread takes
  // them, and SDL installs no handlers of its own.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The screen is 320 x 200 and changes a few times a second: SDL's own
  // software renderer scales it in a fraction of a millisecond, starts in a
  // tenth of the time of a software OpenGL and needs a fifth of its memory.
  // SDL_RENDER_DRIVER in the environment still chooses another.
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SdlAudio::PrepareEnvironment();
  sigset_t stops, previous;
  sigemptyset(&stops);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stops, &previous);

  const bool events = SDL_Init(SDL_INIT_EVENTS) == 0;
  if (!events) std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
  int code = 0;
  {
    SdlSession session;
    std::atomic<bool> watching{true};
    std::thread watcher([&] {
      int received = 0;
      while (watching.load()) {
        const timespec tick{0, 100'000'000};
        if (sigtimedwait(&stops, nullptr, &tick) <= 0) continue;
        // The first acts as Ctrl-Break; a second one while the program is
        // still on its way out ends the process at once.
        if (++received > 1) {
          std::fflush(stdout);
          std::_Exit(255);
        }
        session.Interrupt();
      }
    });
    code = session.Run(program);
    watching.store(false);
    watcher.join();
  }
  SDL_Quit();
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return code;
}

}  // namespace pc
