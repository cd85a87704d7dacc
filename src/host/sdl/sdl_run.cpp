// A run of a program with the SDL face: SDL's hints, the signals, the
// program's thread.
#include "host/sdl/sdl_run.h"

#include <pthread.h>
#include <signal.h>
#include <time.h>

#include <atomic>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

#include "host/common/terminal_charset.h"
#include "host/sdl/frame_trace.h"
#include "host/sdl/sdl_thread_end.h"
#include "host/sdl/x11_errors.h"
#include "pc/machine/machine.h"

namespace pc {

int SdlSession::Run(const std::function<void()>& program, MachineConfig config,
                    const Settings& settings, const GameRecording* replay) {
  int code = 0;
  loop_.Choose(settings);
  GameRecording recording;
  recording.period = std::string_view(config.costs.name) == kPeriodPc.name;
  if (!settings.record.empty()) face_.RecordInto(&recording);
  if (replay) face_.PlayBack(replay);
  Machine machine(face_, config);
  std::thread run([&] {
    pthread_setname_np(pthread_self(), "program");
    const SdlThreadEnd sdlState;
    // The program's thread hands the speaker's changes to the sound card
    // as their time comes: real-time, just below the card's thread, where
    // the system lets it (thread_priority.h).  Else it runs as it is.
    SdlAudio::RaiseProgramThread();
    code = RunProgram(machine, program);
    face_.ProgramEnded(code);
    audio_.Drain();
    audio_.TraceStalls();
    const SpeakerStreamStats sound = audio_.Stats();
    TraceSound(sound.stalls, sound.lateChanges, sound.outOfStep, sound.droppedChanges, sound.drift);
    link_.ProgramEnded();
  });
  loop_.Run();
  run.join();
  if (!settings.record.empty()) {
    // The game as it was played, for --replay.
    std::FILE* f = std::fopen(settings.record.c_str(), "w");
    const std::string text = FormatRecording(recording);
    const bool written = f && std::fputs(text.c_str(), f) >= 0;
    if (f && std::fclose(f) != 0) f = nullptr;
    if (written && f) {
      std::fprintf(stderr, "eggcatch: the game is recorded in %s\n", settings.record.c_str());
    } else {
      std::fprintf(stderr, "eggcatch: the game cannot be recorded in %s\n",
                   settings.record.c_str());
    }
  }
  return code;
}

namespace {

// What ends the process at once when the display's connection is lost:
// the running session's stop, or after it the program's own code.
std::atomic<SdlSession*> runningSession{nullptr};
std::atomic<int> endedCode{255};

int StopRunningSession() {
  SdlSession* session = runningSession.load();
  return session ? session->StopNow() : endedCode.load();
}

// The signals that act as Ctrl-Break: SIGINT (Ctrl+C at the terminal),
// SIGTERM, and SIGHUP, the terminal closed, as a window closed is.  A
// SIGHUP ignored from the start (nohup) stays ignored.
sigset_t BreakSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  struct sigaction hangup {};
  if (sigaction(SIGHUP, nullptr, &hangup) != 0 || hangup.sa_handler != SIG_IGN) {
    sigaddset(&set, SIGHUP);
  }
  return set;
}

}  // namespace

int RunWithSdl(const std::function<void()>& program, MachineConfig machine,
               const Settings& settings, const GameRecording* replay) {
  // SDL installs no handlers of its own.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Characters are UTF-8, before any thread starts: X11's window title
  // (_NET_WM_NAME) takes a new title in UTF-8 only in such a locale, and
  // the window's title says when the game is paused or the sound is off.
  // Nothing else of the program looks at the locale's characters.
  std::setlocale(LC_CTYPE, "C.UTF-8");
  // The window paints its own pixels, only those that change, and SDL hands
  // them to the window system as they are (X11: shared memory) rather than
  // through a renderer of its own; SDL_FRAMEBUFFER_ACCELERATION in the
  // environment still puts one (such as opengl) in between.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SdlAudio::PrepareEnvironment();
  // A reader that has gone away makes a write fail, which the text screen
  // reports as the run-time's write error, instead of ending the process.
  std::signal(SIGPIPE, SIG_IGN);
  // The break signals go to a watcher thread of ours: blocked here before
  // any other thread starts (SDL's own included), so no other thread takes
  // them.  They stay blocked to the end: one that comes after the program
  // has ended changes nothing.  SIGQUIT is left as it is: it ends the
  // process at once, with a core dump where those are kept.
  const sigset_t stops = BreakSignals();
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);

  // The terminal's character set, from the locale, while this is the only
  // thread.
  LocaleTerminalCharset();
  const bool events = SDL_Init(SDL_INIT_EVENTS) == 0;
  if (!events) std::fprintf(stderr, "eggcatch: SDL's events: %s\n", SDL_GetError());
  int code = 0;
  {
    SdlSession session;
    std::atomic<bool> watching{true};
    std::thread watcher([&] {
      pthread_setname_np(pthread_self(), "signals");
      int received = 0;
      while (watching.load()) {
        const timespec tick{0, 100'000'000};
        if (sigtimedwait(&stops, nullptr, &tick) <= 0) continue;
        // The first acts as Ctrl-Break; a second one while the program is
        // still on its way out ends the process at once.
        if (++received > 1) std::_Exit(session.StopNow());
        session.Interrupt();
      }
    });
    // Before SDL's video comes up (at the program's first window), so
    // that SDL hands X's errors on to these.
    runningSession.store(&session);
    InstallX11ErrorHandlers(StopRunningSession);
    code = session.Run(program, machine, settings, replay);
    watching.store(false);
    watcher.join();
    endedCode.store(code);
    runningSession.store(nullptr);
  }
  SDL_Quit();
  return code;
}

}  // namespace pc
