// The one gate of the process: SDL has one video device and so one window
// that its wake-ups go to.
#include "host/sdl/wake_gate.h"

namespace pc {

std::unique_lock<std::mutex> EnterWakeGate() {
  static std::mutex gate;
  return std::unique_lock(gate);
}

}  // namespace pc
