// SDL's virtual joystick as a gamepad for the tests and the benchmark: a
// game controller with every one of SDL's buttons and axes, plugged in,
// pressed and pulled out by the test.  Needs SDL's joystick subsystem up.
#pragma once

#include <SDL.h>

#include <string>

namespace testing_support {

class VirtualPad {
 public:
  VirtualPad() = default;
  ~VirtualPad() { Unplug(); }
  VirtualPad(const VirtualPad&) = delete;
  VirtualPad& operator=(const VirtualPad&) = delete;

  // Plugs a pad named `name` in (pulling out the one plugged before);
  // false, with SDL's error, when SDL refuses.
  bool Plug(const std::string& name = "Test pad");
  void Unplug();
  // Presses or lets go of a button; false when there is no pad or SDL
  // refuses.
  bool Button(SDL_GameControllerButton button, bool down);
  // Sets an axis (a trigger: -32768 let go, 32767 fully down).
  bool Axis(SDL_GameControllerAxis axis, int value);

 private:
  std::string name_;
  SDL_Joystick* joystick_ = nullptr;
  SDL_JoystickID id_ = -1;
};

}  // namespace testing_support
