// The real program with a gamepad that a test works: the egg catcher run as
// the player's program runs it (RunWithSdl), and a thread that reads
// commands, each on a line of its own, from the FIFO named as the only argument, and works
// one of SDL's virtual joysticks with them, a game controller with all of
// SDL's buttons and axes:
//   plug NAME          plugs a pad in
//   unplug             pulls it out
//   button NAME 0|1    lets go of or presses a button, by SDL's name
//                      (a, b, x, y, leftshoulder, dpup, start, back, ...)
//   axis NAME VALUE    sets an axis (lefttrigger: -32768 let go, 32767 down)
// The thread ends with the commands; the program ends as the game does.
// Once the game has ended the pad is pulled out and the thread touches SDL
// no more: SDL is shut down right after, while the test may still be
// writing commands.
#include <SDL.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "game/game.h"
#include "host/sdl/sdl_run.h"
#include "support/virtual_pad.h"

namespace {

// The pad and whether SDL may still be used, shared by the pad's thread and
// the program's end.
struct PadState {
  std::mutex lock;
  bool gameOver = false;
  testing_support::VirtualPad pad;
};

// Pulls the pad out and bars the pad's thread from SDL, as the program's
// thread leaves the game (by its end or by a stop).
class GameOverGuard {
 public:
  explicit GameOverGuard(PadState& state) : state_(state) {}
  ~GameOverGuard() {
    const std::lock_guard<std::mutex> hold(state_.lock);
    state_.pad.Unplug();
    state_.gameOver = true;
  }
  GameOverGuard(const GameOverGuard&) = delete;
  GameOverGuard& operator=(const GameOverGuard&) = delete;

 private:
  PadState& state_;
};

void Drive(const std::string& fifo, PadState& state) {
  std::ifstream in(fifo);
  testing_support::VirtualPad& pad = state.pad;
  std::string line;
  while (std::getline(in, line)) {
    const std::lock_guard<std::mutex> hold(state.lock);
    if (state.gameOver) continue;  // read the rest, so the writer never blocks
    std::istringstream words(line);
    std::string command, name;
    int value = 0;
    words >> command;
    if (command == "plug") {
      std::getline(words >> std::ws, name);
      if (!pad.Plug(name)) std::fprintf(stderr, "virtual pad: %s\n", SDL_GetError());
    } else if (command == "unplug") {
      pad.Unplug();
    } else if (command == "button" && words >> name >> value) {
      if (!pad.Button(SDL_GameControllerGetButtonFromString(name.c_str()), value != 0)) {
        std::fprintf(stderr, "virtual pad: button %s: %s\n", name.c_str(), SDL_GetError());
      }
    } else if (command == "axis" && words >> name >> value) {
      if (!pad.Axis(SDL_GameControllerGetAxisFromString(name.c_str()), value)) {
        std::fprintf(stderr, "virtual pad: axis %s: %s\n", name.c_str(), SDL_GetError());
      }
    } else {
      std::fprintf(stderr, "virtual pad: what is \"%s\"?\n", line.c_str());
    }
  }
  // SDL keeps an error text for each thread that has used it; freeing it
  // needs no SDL subsystem.
  SDL_TLSCleanup();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s COMMAND_FIFO\n", argv[0]);
    return 64;
  }
  const std::string fifo = argv[1];
  PadState state;
  std::thread driver;
  // The pad's thread starts from the program's, once SDL and its game
  // controllers are up: what SDL set up is then the pad's to use (and a
  // thread of the program's has SIGINT and SIGTERM blocked, as RunWithSdl
  // wants of every thread but its watcher).
  const int code = pc::RunWithSdl([&] {
    driver = std::thread(Drive, fifo, std::ref(state));
    const GameOverGuard over(state);
    eggCatchProgram();
  });
  if (driver.joinable()) driver.join();
  return code;
}
