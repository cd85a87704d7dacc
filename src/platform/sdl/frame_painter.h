// The PC's screen painted into a window's renderer: each frame's pixels
// expanded from its palette into a texture, blown up by whole factors with
// nearest neighbours (sharp pixels at any size), then scaled smoothly by
// less than a screen pixel into the 4:3 rectangle of the window, with black
// bars around it.  Main thread only.
#pragma once

#include <SDL.h>

#include "platform/machine/screen.h"

namespace pc {

class FramePainter {
 public:
  FramePainter() = default;
  ~FramePainter() { Stop(); }
  FramePainter(const FramePainter&) = delete;
  FramePainter& operator=(const FramePainter&) = delete;

  // Makes the textures for `renderer` (anew, when it has lost them); false
  // when it cannot.
  bool Start(SDL_Renderer* renderer);
  // Gives the textures back, before the renderer goes.
  void Stop();
  // Paints `frame` and presents it; nothing without textures.
  void Paint(const Screen& frame);

 private:
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* screen_ = nullptr;
  SDL_Texture* prescaled_ = nullptr;
  int prescaledW_ = 0, prescaledH_ = 0;
};

}  // namespace pc
