// The gamepads plugged in, through SDL's game controller support: opened as
// they come (also during play), closed as they go, their buttons and
// triggers read by their place on the pad and handed to the pad's table
// (host/gamepad.h) for the keys they press.
#pragma once

#include <SDL.h>

#include <map>

#include "platform/host/gamepad.h"

namespace pc {

class SdlGamepads {
 public:
  // Main thread, after SDL_Init(SDL_INIT_EVENTS): brings up SDL's game
  // controllers (if that fails, no pad plays).  SDL reports the pads that
  // are plugged in already as added, as it does the ones that come later.
  SdlGamepads();
  ~SdlGamepads();
  SdlGamepads(const SdlGamepads&) = delete;
  SdlGamepads& operator=(const SdlGamepads&) = delete;

  // Main thread: the keys that an event of SDL presses (none for events
  // that are not a pad's).
  Gamepad::Keys Handle(const SDL_Event& e);

 private:
  struct Pad {
    SDL_GameController* controller = nullptr;
    Gamepad pad;
  };

  void Open(int deviceIndex);
  void Close(SDL_JoystickID id);

  bool up_ = false;
  std::map<SDL_JoystickID, Pad> pads_;
};

}  // namespace pc
