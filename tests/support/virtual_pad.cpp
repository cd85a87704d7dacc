// SDL's virtual joystick as a gamepad (see the header).
#include "support/virtual_pad.h"

namespace testing_support {

bool VirtualPad::Plug(const std::string& name) {
  Unplug();
  name_ = name;
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  // Every button and axis, so SDL maps button i to its controller's button
  // i, and axis i to axis i.
  desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
  desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
  desc.name = name_.c_str();
  const int index = SDL_JoystickAttachVirtualEx(&desc);
  if (index < 0) return false;
  joystick_ = SDL_JoystickOpen(index);
  if (!joystick_) return false;
  id_ = SDL_JoystickInstanceID(joystick_);
  return true;
}

void VirtualPad::Unplug() {
  if (!joystick_) return;
  SDL_JoystickClose(joystick_);
  joystick_ = nullptr;
  for (int i = 0; i < SDL_NumJoysticks(); ++i) {
    if (SDL_JoystickGetDeviceInstanceID(i) == id_) SDL_JoystickDetachVirtual(i);
  }
}

bool VirtualPad::Button(SDL_GameControllerButton button, bool down) {
  return joystick_ && button != SDL_CONTROLLER_BUTTON_INVALID &&
         SDL_JoystickSetVirtualButton(joystick_, button, down ? 1 : 0) == 0;
}

bool VirtualPad::Axis(SDL_GameControllerAxis axis, int value) {
  return joystick_ && axis != SDL_CONTROLLER_AXIS_INVALID &&
         SDL_JoystickSetVirtualAxis(joystick_, axis, static_cast<Sint16>(value)) == 0;
}

}  // namespace testing_support
