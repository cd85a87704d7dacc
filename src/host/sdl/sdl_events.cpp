// Dispatching SDL's events on the main thread.
#include "host/sdl/sdl_events.h"

#include <chrono>
#include <optional>
#include <thread>

#include "host/sdl/frame_trace.h"
#include "host/sdl/sdl_keys.h"
#include "host/sdl/x11_errors.h"

namespace pc {
namespace {

// With nothing happening the main thread wakes this often: a few times a
// second, since every frame, request and interrupt comes with a wake-up
// event of its own.
constexpr int kIdleWakeMs = 250;

}  // namespace

void SdlEventLoop::Run() {
  while (!link_.Ended()) {
    if (!SDL_WasInit(SDL_INIT_EVENTS)) {
      // SDL's events did not come up: no window can open, but requests
      // are still answered.
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      ServeRequest();
      continue;
    }
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, kIdleWakeMs)) {
      HandleEvent(e);
      while (SDL_PollEvent(&e)) HandleEvent(e);
    }
    // Also without a wake-up event (SDL's queue was full): a request is
    // never left waiting, nor a frame unshown.
    ServeRequest();
    HandleWake(ThreadLink::kFrame);
    // The window gone under the program (another program destroyed it) is
    // a window closed.
    if (X11WindowLost()) face_.Interrupt();
  }
}

void SdlEventLoop::HandleWake(Sint32 what) {
  switch (what) {
    case ThreadLink::kFrame:
      if (link_.TakeFrame(presented_)) window_.Present(presented_);
      break;
    case ThreadLink::kDisplay: ServeRequest(); break;
    case ThreadLink::kInterrupt: window_.Hide(); break;
    default: break;
  }
}

void SdlEventLoop::HandleEvent(const SDL_Event& e) {
  if (link_.IsWake(e)) {
    HandleWake(e.user.code);
    return;
  }
  switch (e.type) {
    case SDL_QUIT: face_.Interrupt(); break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: face_.Interrupt(); break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESTORED: window_.Redraw(presented_); break;
        default: break;
      }
      break;
    case SDL_RENDER_DEVICE_RESET:
    case SDL_RENDER_TARGETS_RESET: window_.Redraw(presented_); break;
    case SDL_KEYDOWN: {
      TraceKey(e.key.keysym.scancode);
      const KeyDown k = ClassifyKeyDown(e.key.keysym.sym, e.key.keysym.scancode, e.key.keysym.mod,
                                        e.key.repeat != 0);
      switch (k.action) {
        case KeyAction::Key: QueueKey(k.event); break;
        case KeyAction::Break: link_.Break(); break;
        case KeyAction::ToggleFullscreen:
          window_.ToggleFullscreen();
          window_.Redraw(presented_);
          break;
        case KeyAction::None: break;
      }
      break;
    }
    case SDL_TEXTINPUT:
      for (const HostKeyEvent& k : TextKeys(e.text.text, static_cast<Uint16>(SDL_GetModState()))) {
        QueueKey(k);
      }
      break;
    default:
      // A gamepad plugged in or out, or its button or trigger.
      for (const HostKeyEvent& k : pads_.Handle(e)) QueueKey(k);
      break;
  }
}

void SdlEventLoop::ServeRequest() {
  const ThreadLink::Request request = link_.PendingRequest();
  if (request == ThreadLink::Request::None) return;
  bool ok = true;
  if (request == ThreadLink::Request::Open) {
    if (!window_.IsOpen()) {
      ok = window_.Open();
      // A new window starts black until the first frame.
      if (ok) {
        presented_ = Screen{};
        window_.Present(presented_);
      }
    }
    if (ok && face_.Hurrying()) window_.Hide();
  } else {
    window_.Close();
  }
  link_.Answer(ok);
}

void SdlEventLoop::QueueKey(const HostKeyEvent& e) {
  if (const std::optional<KeyStroke> stroke = MapHostKey(e)) link_.QueueKey(*stroke);
}

}  // namespace pc
