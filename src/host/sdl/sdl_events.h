// The main thread's loop: SDL's events for the window (resized, exposed,
// closed), the keys and the gamepads' buttons for the program, the
// program's own wake-ups (a new frame, a request to open or close the
// window, an interrupt), served as they come; and the player's controls
// around the game: the pause, the volume, the keys of their choosing, and
// the last picture kept in sight after the game, screenshots.
#pragma once

#include <SDL.h>

#include <chrono>

#include "host/common/host_key.h"
#include "host/common/settings.h"
#include "host/sdl/sdl_audio.h"
#include "host/sdl/sdl_face.h"
#include "host/sdl/sdl_gamepads.h"
#include "host/sdl/sdl_window.h"
#include "host/sdl/thread_link.h"
#include "pc/machine/screen.h"

namespace pc {

class SdlEventLoop {
 public:
  SdlEventLoop(ThreadLink& link, SdlWindow& window, SdlFace& face, SdlGamepads& pads,
               SdlAudio& audio)
      : link_(link), window_(window), face_(face), pads_(pads), audio_(audio) {}
  SdlEventLoop(const SdlEventLoop&) = delete;
  SdlEventLoop& operator=(const SdlEventLoop&) = delete;

  // Main thread, before Run: the player's settings.
  void Choose(const Settings& settings);
  // Main thread: handles events until the program has ended (and the last
  // picture has been kept as long as the player chose).
  void Run();

 private:
  using Clock = std::chrono::steady_clock;
  void HandleEvent(const SDL_Event& e);
  void HandleKeyDown(const SDL_KeyboardEvent& key);
  void SetPaused(bool paused);
  void SetVolume(int volume, bool mute);
  // F12: the PC's screen, or (`asShown`) the window's pixels, as a PNG in
  // the pictures folder; standard error says where.
  void TakeScreenshot(bool asShown);
  // The last picture in sight after the game: until a key, a click or the
  // time chosen.
  bool Keeping() const { return keeping_; }
  void StopKeeping();
  void HandleWake(Sint32 what);
  void ServeRequest();
  void QueueKey(const HostKeyEvent& e);

  ThreadLink& link_;
  SdlWindow& window_;
  SdlFace& face_;
  SdlGamepads& pads_;
  SdlAudio& audio_;
  Screen presented_;  // the frame the window shows
  KeyRebinds keys_;
  int volume_ = kMaxVolume;
  bool muted_ = false;
  bool pauseOnFocusLoss_ = false;
  bool pausedByFocus_ = false;  // the pause came as the window lost focus
  std::chrono::seconds keepPicture_{0};
  bool keeping_ = false;
  Clock::time_point keepUntil_{};
};

}  // namespace pc
