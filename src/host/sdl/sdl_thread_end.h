// SDL's state of a thread that SDL did not start, given back as it ends.
// SDL keeps a block of its own for each thread that calls it (where
// SDL_GetError's text lives, for example the one a refused
// SDL_SetThreadPriority leaves when the user may not raise priorities) and
// frees it only for the threads it started itself; a thread of ours that
// calls SDL holds one of these to the end of its work.
#pragma once

#include <SDL.h>

namespace pc {

class SdlThreadEnd {
 public:
  SdlThreadEnd() = default;
  SdlThreadEnd(const SdlThreadEnd&) = delete;
  SdlThreadEnd& operator=(const SdlThreadEnd&) = delete;
  ~SdlThreadEnd() { SDL_TLSCleanup(); }
};

}  // namespace pc
