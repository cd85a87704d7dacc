// The main thread's loop: SDL's events for the window (resized, exposed,
// closed), the keys and the gamepads' buttons for the program, the
// program's own wake-ups (a new frame, a request to open or close the
// window, an interrupt), served as they come.
#pragma once

#include <SDL.h>

#include "host/common/host_key.h"
#include "host/sdl/sdl_face.h"
#include "host/sdl/sdl_gamepads.h"
#include "host/sdl/sdl_window.h"
#include "host/sdl/thread_link.h"
#include "pc/machine/screen.h"

namespace pc {

class SdlEventLoop {
 public:
  SdlEventLoop(ThreadLink& link, SdlWindow& window, SdlFace& face, SdlGamepads& pads)
      : link_(link), window_(window), face_(face), pads_(pads) {}
  SdlEventLoop(const SdlEventLoop&) = delete;
  SdlEventLoop& operator=(const SdlEventLoop&) = delete;

  // Main thread: handles events until the program has ended.
  void Run();

 private:
  void HandleEvent(const SDL_Event& e);
  void HandleWake(Sint32 what);
  void ServeRequest();
  void QueueKey(const HostKeyEvent& e);

  ThreadLink& link_;
  SdlWindow& window_;
  SdlFace& face_;
  SdlGamepads& pads_;
  Screen presented_;  // the frame the window shows
};

}  // namespace pc
