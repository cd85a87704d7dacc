// Dispatching SDL's events on the main thread.
#include "host/sdl/sdl_events.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <thread>

#include "host/common/screen_png.h"
#include "host/sdl/frame_trace.h"
#include "host/sdl/screenshot.h"
#include "host/sdl/sdl_keys.h"
#include "host/sdl/x11_errors.h"

namespace pc {
namespace {

// With nothing happening the main thread wakes this often: a few times a
// second, since every frame, request and interrupt comes with a wake-up
// event of its own.
constexpr int kIdleWakeMs = 250;

}  // namespace

void SdlEventLoop::Choose(const Settings& settings) {
  keys_ = settings.keys;
  pads_.Choose(settings.pad);
  pauseOnFocusLoss_ = settings.pauseOnFocusLoss;
  keepPicture_ = std::chrono::seconds(settings.keepPictureSeconds);
  window_.Choose({settings.fullscreen, settings.windowWidth, settings.windowHeight});
  SetVolume(settings.volume, settings.mute);
  audio_.SetColour(settings.speaker);
}

void SdlEventLoop::SetVolume(int volume, bool mute) {
  volume_ = std::clamp(volume, 0, kMaxVolume);
  muted_ = mute;
  audio_.SetGain(VolumeGain(volume_, muted_));
  window_.ShowState(face_.Paused(), muted_, volume_, presented_);
}

void SdlEventLoop::SetPaused(bool paused) {
  // Once the program is on its way out, or has ended, there is nothing to
  // pause.
  if (paused && (face_.Hurrying() || link_.Ended())) return;
  face_.SetPaused(paused);
  if (!paused) pausedByFocus_ = false;
  window_.ShowState(face_.Paused(), muted_, volume_, presented_);
}

void SdlEventLoop::StopKeeping() {
  keeping_ = false;
  window_.Close();
}

void SdlEventLoop::Run() {
  while (!link_.Ended() || Keeping()) {
    if (Keeping() && Clock::now() >= keepUntil_) {
      StopKeeping();
      continue;
    }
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
    case ThreadLink::kInterrupt:
      if (Keeping()) StopKeeping();
      window_.Hide();
      break;
    default: break;
  }
}

void SdlEventLoop::HandleEvent(const SDL_Event& e) {
  if (link_.IsWake(e)) {
    HandleWake(e.user.code);
    return;
  }
  if (Keeping()) {
    // After the game: a key, a click or closing the window takes the last
    // picture away.
    switch (e.type) {
      case SDL_QUIT:
      case SDL_KEYDOWN:
      case SDL_MOUSEBUTTONDOWN:
      case SDL_CONTROLLERBUTTONDOWN: StopKeeping(); return;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
          StopKeeping();
          return;
        }
        break;
      default: break;
    }
  }
  switch (e.type) {
    case SDL_QUIT: face_.Interrupt(); break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: face_.Interrupt(); break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          // Not as the window closes (graphics closed): the program is on
          // its way to its end, and would wait for a window that is gone.
          if (pauseOnFocusLoss_ && window_.IsOpen() && !face_.Paused()) {
            SetPaused(true);
            pausedByFocus_ = face_.Paused();
          }
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          if (pausedByFocus_) SetPaused(false);
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESTORED: window_.Redraw(presented_); break;
        default: break;
      }
      break;
    case SDL_RENDER_DEVICE_RESET:
    case SDL_RENDER_TARGETS_RESET: window_.Redraw(presented_); break;
    case SDL_KEYDOWN: HandleKeyDown(e.key); break;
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

void SdlEventLoop::HandleKeyDown(const SDL_KeyboardEvent& key) {
  TraceKey(key.keysym.scancode);
  const KeyDown k =
      ClassifyKeyDown(key.keysym.sym, key.keysym.scancode, key.keysym.mod, key.repeat != 0);
  switch (k.action) {
    case KeyAction::Key: QueueKey(k.event); break;
    case KeyAction::Break:
      // Ctrl+Break stops the game also while it is paused.
      SetPaused(false);
      link_.Break();
      break;
    case KeyAction::ToggleFullscreen:
      window_.ToggleFullscreen();
      window_.Redraw(presented_);
      break;
    case KeyAction::Pause: SetPaused(!face_.Paused()); break;
    case KeyAction::Mute: SetVolume(volume_, !muted_); break;
    case KeyAction::VolumeDown: SetVolume(volume_ - kVolumeStep, false); break;
    case KeyAction::VolumeUp: SetVolume(volume_ + kVolumeStep, false); break;
    case KeyAction::Screenshot: TakeScreenshot(k.shift); break;
    case KeyAction::None: break;
  }
}

void SdlEventLoop::TakeScreenshot(bool asShown) {
  const std::filesystem::path path = NextScreenshotPath(PicturesFolder());
  // The PC's screen in its own colours, 320 x 200; or the window's pixels.
  const bool ok = asShown ? window_.SaveShown(path.string()) : SaveScreenPng(presented_, path);
  if (ok) {
    std::fprintf(stderr, "eggcatch: screenshot: %s\n", path.c_str());
  } else {
    std::fprintf(stderr, "eggcatch: no screenshot: %s cannot be written\n", path.c_str());
  }
}

void SdlEventLoop::ServeRequest() {
  const ThreadLink::Request request = link_.PendingRequest();
  if (request == ThreadLink::Request::None) return;
  bool ok = true;
  if (request == ThreadLink::Request::Open) {
    if (!window_.IsOpen()) {
      TraceWindowOpening();
      ok = window_.Open();
      // A new window starts black until the first frame.
      if (ok) {
        presented_ = Screen{};
        window_.Present(presented_);
      }
    }
    if (ok && face_.Hurrying()) window_.Hide();
    // A window kept after a game is the next one's.
    keeping_ = false;
  } else if (keepPicture_.count() > 0 && window_.IsOpen() && !face_.Hurrying()) {
    // The game is over: the window stays with its last picture for a while.
    keeping_ = true;
    keepUntil_ = Clock::now() + keepPicture_;
  } else {
    window_.Close();
  }
  link_.Answer(ok);
}

void SdlEventLoop::QueueKey(const HostKeyEvent& e) {
  const HostKeyEvent key = RebindHostKey(e, keys_);
  if (key.key == HostKey::Pause) {
    SetPaused(!face_.Paused());
    return;
  }
  // While paused the PC takes no keys; while a recorded game plays back,
  // only Esc, to end it.
  if (face_.Paused() || (face_.PlayingBack() && key.key != HostKey::Escape)) return;
  if (const std::optional<KeyStroke> stroke = MapHostKey(key)) link_.QueueKey(*stroke);
}

}  // namespace pc
