// The gamepads plugged in, through SDL's game controller support: opened as
// they come (also during play), closed as they go, their buttons and
// triggers read by their place on the pad and handed to the pad's table
// (host/gamepad.h) for the keys they press; Start pauses, as the
// keyboard's Pause does.  A thread of their own
// (named "gamepads") reads the pads every few milliseconds while one is
// open, and looks for pads plugged in a few times a second; what changed
// comes to the main thread as SDL's events, which wake its wait.
#pragma once

#include <SDL.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "host/common/gamepad.h"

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

  // How often the pads' thread reads the pads while one is open: a press
  // reaches the main thread at most this much later than the pad reports
  // it.  With none open it looks for pads plugged in every kLookMs.
  static constexpr int kPollMs = 4;
  static constexpr int kLookMs = 250;

  // In the window a pad's Start is the keyboard's Pause.
  static constexpr PadRebind kStartPauses{PadControl::Start, HostKey::Pause};

  // Main thread, before the pads are handled: the controls of the player's
  // choosing, for every pad that opens (after the window's own Start).
  void Choose(const PadRebinds& rebinds) {
    rebinds_ = {kStartPauses};
    rebinds_.insert(rebinds_.end(), rebinds.begin(), rebinds.end());
  }

  // Main thread: whether a pad is open (and so read every kPollMs).
  bool AnyOpen() const { return !pads_.empty(); }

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
  // The pads' thread.
  void Read();

  bool up_ = false;
  // Held by the pads' thread while it reads the joysticks, and by the main
  // thread while it opens or closes a pad and so changes `pads_` (which
  // the pads' thread only reads for how long to wait).
  std::mutex mutex_;
  std::condition_variable wake_;  // a pad opened, or the thread to end
  bool stop_ = false;
  std::map<SDL_JoystickID, Pad> pads_;
  PadRebinds rebinds_{kStartPauses};
  std::thread reader_;
};

}  // namespace pc
