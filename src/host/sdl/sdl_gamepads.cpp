// SDL's game controllers as pads: the controller's buttons by place (SDL
// names them by an Xbox pad's places, A the bottom one), its trigger axes
// as depths.
#include "host/sdl/sdl_gamepads.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>

#include "host/sdl/frame_trace.h"
#include "host/sdl/sdl_thread_end.h"
#include "host/sdl/wake_gate.h"

namespace pc {
namespace {

std::optional<PadControl> ControlOf(Uint8 button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A: return PadControl::South;
    case SDL_CONTROLLER_BUTTON_B: return PadControl::East;
    case SDL_CONTROLLER_BUTTON_X: return PadControl::West;
    case SDL_CONTROLLER_BUTTON_Y: return PadControl::North;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return PadControl::LeftShoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return PadControl::RightShoulder;
    case SDL_CONTROLLER_BUTTON_BACK: return PadControl::Back;
    case SDL_CONTROLLER_BUTTON_START: return PadControl::Start;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return PadControl::Up;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return PadControl::Down;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return PadControl::Left;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return PadControl::Right;
    default: return std::nullopt;
  }
}

}  // namespace

SdlGamepads::SdlGamepads() {
  // The buttons by their place on every pad: without this SDL gives a
  // Nintendo pad's buttons by their labels, the right one as A.
  SDL_SetHint(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS, "0");
  // SDL reads the open joysticks itself at each look for events unless told
  // not to, and then SDL_WaitEventTimeout no longer blocks on the window
  // system while one is open: it looks and sleeps a millisecond by turns, a
  // thousand wakeups a second of the idle main thread, each looking at the
  // window system twice.  The pads' thread reads them instead.
  SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0");
  up_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  if (!up_) {
    std::fprintf(stderr, "SDL: no gamepads: %s\n", SDL_GetError());
    return;
  }
  reader_ = std::thread([this] { Read(); });
}

SdlGamepads::~SdlGamepads() {
  if (reader_.joinable()) {
    {
      const std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_one();
    reader_.join();
  }
  const std::lock_guard lock(mutex_);
  for (auto& [id, p] : pads_) SDL_GameControllerClose(p.controller);
  pads_.clear();
  if (up_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void SdlGamepads::Read() {
  pthread_setname_np(pthread_self(), "gamepads");
  const SdlThreadEnd sdlState;
  std::unique_lock lock(mutex_);
  auto next = std::chrono::steady_clock::now();
  while (!stop_) {
    // The open joysticks' new states, and the devices come and gone: SDL
    // queues them as joystick and controller events, and the queue wakes
    // the main thread (not while the window is being destroyed).
    {
      const auto gate = EnterWakeGate();
      SDL_GameControllerUpdate();
    }
    // While a pad is open, on a steady beat of kPollMs, so that a read
    // running late does not put the next one off; else every kLookMs.
    const auto now = std::chrono::steady_clock::now();
    const std::size_t open = pads_.size();
    if (open == 0) {
      next = now + std::chrono::milliseconds(kLookMs);
    } else {
      next += std::chrono::milliseconds(kPollMs);
      if (next <= now) next = now + std::chrono::milliseconds(kPollMs);
    }
    if (wake_.wait_until(lock, next, [&] { return stop_ || pads_.size() > open; })) {
      // A pad opened (or the end): read at once, and then on the beat.
      next = std::chrono::steady_clock::now();
    }
  }
}

void SdlGamepads::Open(int deviceIndex) {
  if (!SDL_IsGameController(deviceIndex)) return;
  std::unique_lock lock(mutex_);
  SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
  if (!controller) {
    std::fprintf(stderr, "SDL: the gamepad \"%s\" does not open: %s\n",
                 SDL_GameControllerNameForIndex(deviceIndex), SDL_GetError());
    return;
  }
  const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
  if (pads_.count(id) != 0) {
    // Opened already: SDL counts every open, so this one is given back.
    SDL_GameControllerClose(controller);
    return;
  }
  pads_[id].controller = controller;
  pads_[id].pad = Gamepad(rebinds_);
  TracePads(pads_.size());
  // Read from now on every kPollMs.
  lock.unlock();
  wake_.notify_one();
}

void SdlGamepads::Close(SDL_JoystickID id) {
  const std::lock_guard lock(mutex_);
  const auto it = pads_.find(id);
  if (it == pads_.end()) return;
  SDL_GameControllerClose(it->second.controller);
  pads_.erase(it);
  TracePads(pads_.size());
}

Gamepad::Keys SdlGamepads::Handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_JOYDEVICEADDED:
      // A joystick whose buttons SDL cannot place plays no part.
      if (!SDL_IsGameController(e.jdevice.which)) {
        std::fprintf(stderr,
                     "SDL: the joystick \"%s\" is no gamepad SDL knows; "
                     "SDL_GAMECONTROLLERCONFIG can describe it\n",
                     SDL_JoystickNameForIndex(e.jdevice.which));
      }
      return {};
    case SDL_CONTROLLERDEVICEADDED: Open(e.cdevice.which); return {};
    case SDL_CONTROLLERDEVICEREMOVED: Close(e.cdevice.which); return {};
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      const auto it = pads_.find(e.cbutton.which);
      const std::optional<PadControl> control = ControlOf(e.cbutton.button);
      if (it == pads_.end() || !control) return {};
      return it->second.pad.Set(*control, e.cbutton.state == SDL_PRESSED);
    }
    case SDL_CONTROLLERAXISMOTION: {
      const auto it = pads_.find(e.caxis.which);
      if (it == pads_.end()) return {};
      // A trigger's axis runs from 0 (let go) to 32767 (fully down).
      const double depth = std::clamp(e.caxis.value / 32767.0, 0.0, 1.0);
      if (e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT) {
        return it->second.pad.SetTrigger(PadControl::LeftTrigger, depth);
      }
      if (e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT) {
        return it->second.pad.SetTrigger(PadControl::RightTrigger, depth);
      }
      return {};
    }
    default: return {};
  }
}

}  // namespace pc
