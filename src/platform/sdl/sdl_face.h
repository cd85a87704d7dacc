// The emulated PC in an SDL2 window on the player's desktop.  The program
// runs on its own thread and sees the machine only through the Face; the
// main thread pumps SDL's events, owns the window and presents frames.
// Between them: a frame buffer under a mutex, a short queue of keys, the
// speaker's lock-free stream to the sound card's callback, and the pacer.
#pragma once

#include <SDL.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

#include "platform/audio/speaker_stream.h"
#include "platform/host/host_key.h"
#include "platform/host/posix_files.h"
#include "platform/host/terminal_text.h"
#include "platform/machine/face.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/screen.h"
#include "platform/sdl/thread_pacer.h"

namespace pc {

class SdlFace final : public Face {
 public:
  // Keys received and not yet taken in by the machine; more are dropped.
  static constexpr std::size_t kKeyQueue = 16;
  // The window's size when it opens (as the display allows).
  static constexpr int kDefaultWidth = 960, kDefaultHeight = 720;

  // Main thread, after SDL_Init(SDL_INIT_EVENTS): opens the sound card
  // (none: the speaker stays silent).
  SdlFace();
  ~SdlFace() override;
  SdlFace(const SdlFace&) = delete;
  SdlFace& operator=(const SdlFace&) = delete;

  // The program's thread.
  void PaceTo(MachineTime now) override;
  MachineTime Idle(MachineTime now) override;
  void CollectInput(MachineTime now, KeyboardInput& input) override;
  bool OpenDisplay() override;
  void CloseDisplay() override;
  void ShowFrame(const Screen& screen, MachineTime now) override;
  void SpeakerChanged(const SpeakerState& state, MachineTime now) override;
  TimeOfDay TimeOfDayAt(MachineTime now) override;
  void WriteText(std::string_view cp866) override;
  HostFiles& Files() override { return files_; }

  // The program's thread, when the program has ended.
  void ProgramEnded();

  // Main thread: handles events until the program has ended.
  void RunEvents();

  // Any thread (a signal's watcher too): Ctrl-Break, and the program is to
  // reach its end at once: no more waiting, no sound, no window.
  void Interrupt();

  SpeakerStreamStats SoundStats() const;

 private:
  enum class Request { None, Open, Close };
  enum Wake : Sint32 { kFrame = 1, kDisplay, kEnded, kInterrupt };

  void Post(Wake what);
  bool AskMainThread(Request request);
  void QueueKey(const HostKeyEvent& e);

  // Main thread.
  void HandleEvent(const SDL_Event& e);
  void ServeRequest();
  bool CreateWindow();
  void DestroyWindow();
  bool CreateTextures();
  void Present();
  void ToggleFullscreen();
  static void SDLCALL AudioCallback(void* self, Uint8* bytes, int length);

  // Shared.
  SteadyHostClock clock_;
  ThreadPacer pacer_{clock_};
  Uint32 eventType_ = 0;
  std::mutex mutex_;
  std::condition_variable answered_;
  Request request_ = Request::None;
  bool answer_ = false;
  Screen frame_;  // the newest frame, under mutex_
  bool frameNew_ = false;
  std::atomic<bool> framePosted_{false};
  std::array<KeyStroke, kKeyQueue> keys_{};  // under mutex_
  std::size_t keyCount_ = 0;
  std::atomic<bool> keysWaiting_{false};
  std::atomic<bool> breakWaiting_{false};
  std::atomic<bool> ended_{false};
  std::optional<SpeakerStream> sound_;

  // The program's thread.
  TerminalWriter text_{stdout};
  PosixFiles files_;

  // Main thread.
  SDL_AudioDeviceID audio_ = 0;
  bool video_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* screenTexture_ = nullptr;
  SDL_Texture* prescaled_ = nullptr;
  int prescaledW_ = 0, prescaledH_ = 0;
  Screen presented_;
};

// Runs a program with the SDL face: SDL and the sound card come up, the
// program runs on its own thread while this (main) thread handles the
// window, and SIGINT and SIGTERM act as Ctrl-Break.  Returns the program's
// exit code.
int RunWithSdl(const std::function<void()>& program);

}  // namespace pc
