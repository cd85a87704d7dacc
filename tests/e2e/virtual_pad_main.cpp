// The real program with a gamepad that a test works: the egg catcher run as
// the player's program runs it (RunWithSdl), and a thread that reads
// commands, one a line, from the FIFO named as the only argument, and works
// one of SDL's virtual joysticks with them, a game controller with all of
// SDL's buttons and axes:
//   plug NAME          plugs a pad in
//   unplug             pulls it out
//   button NAME 0|1    lets go of or presses a button, by SDL's name
//                      (a, b, x, y, leftshoulder, dpup, start, back, ...)
//   axis NAME VALUE    sets an axis (lefttrigger: -32768 let go, 32767 down)
// The thread ends with the commands; the program ends as the game does.
#include <SDL.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "game/game.h"
#include "host/sdl/sdl_run.h"
#include "host/sdl/sdl_thread_end.h"

namespace {

class VirtualPad {
 public:
  void Plug(const std::string& name) {
    if (joystick_) Unplug();
    name_ = name;
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    // Every button and axis, so SDL maps button i to its controller's
    // button i, and axis i to axis i.
    desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
    desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
    desc.name = name_.c_str();
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0 || !(joystick_ = SDL_JoystickOpen(index))) {
      std::fprintf(stderr, "virtual pad: %s\n", SDL_GetError());
      return;
    }
    id_ = SDL_JoystickInstanceID(joystick_);
  }

  void Unplug() {
    if (!joystick_) return;
    SDL_JoystickClose(joystick_);
    joystick_ = nullptr;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
      if (SDL_JoystickGetDeviceInstanceID(i) == id_) SDL_JoystickDetachVirtual(i);
    }
  }

  void Button(const std::string& name, int value) {
    const SDL_GameControllerButton b = SDL_GameControllerGetButtonFromString(name.c_str());
    if (!joystick_ || b == SDL_CONTROLLER_BUTTON_INVALID ||
        SDL_JoystickSetVirtualButton(joystick_, b, static_cast<Uint8>(value)) != 0) {
      std::fprintf(stderr, "virtual pad: button %s: %s\n", name.c_str(), SDL_GetError());
    }
  }

  void Axis(const std::string& name, int value) {
    const SDL_GameControllerAxis a = SDL_GameControllerGetAxisFromString(name.c_str());
    if (!joystick_ || a == SDL_CONTROLLER_AXIS_INVALID ||
        SDL_JoystickSetVirtualAxis(joystick_, a, static_cast<Sint16>(value)) != 0) {
      std::fprintf(stderr, "virtual pad: axis %s: %s\n", name.c_str(), SDL_GetError());
    }
  }

 private:
  std::string name_;
  SDL_Joystick* joystick_ = nullptr;
  SDL_JoystickID id_ = -1;
};

void Drive(const std::string& fifo) {
  const pc::SdlThreadEnd sdlState;
  std::ifstream in(fifo);
  VirtualPad pad;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string command, name;
    int value = 0;
    words >> command;
    if (command == "plug") {
      std::getline(words >> std::ws, name);
      pad.Plug(name);
    } else if (command == "unplug") {
      pad.Unplug();
    } else if (command == "button" && words >> name >> value) {
      pad.Button(name, value);
    } else if (command == "axis" && words >> name >> value) {
      pad.Axis(name, value);
    } else {
      std::fprintf(stderr, "virtual pad: what is \"%s\"?\n", line.c_str());
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s COMMAND_FIFO\n", argv[0]);
    return 64;
  }
  const std::string fifo = argv[1];
  std::thread driver;
  // The pad's thread starts from the program's, once SDL and its game
  // controllers are up: what SDL set up is then the pad's to use (and a
  // thread of the program's has SIGINT and SIGTERM blocked, as RunWithSdl
  // wants of every thread but its watcher).
  const int code = pc::RunWithSdl([&] {
    driver = std::thread(Drive, fifo);
    eggCatchProgram();
  });
  if (driver.joinable()) driver.join();
  return code;
}
