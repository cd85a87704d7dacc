// The window the PC's screen shows in, with its renderer: created when
// graphics opens (as large as the display allows, at 4:3) and destroyed
// when it closes, hidden on the way out, full screen toggled; its frames
// painted by a FramePainter.  Main thread only.
#pragma once

#include <SDL.h>

#include "platform/machine/screen.h"
#include "platform/sdl/frame_painter.h"

namespace pc {

class SdlWindow {
 public:
  // The window's size when it opens (as the display allows).
  static constexpr int kDefaultWidth = 960, kDefaultHeight = 720;

  SdlWindow() = default;
  ~SdlWindow();
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  // Opens the window (bringing up SDL's video the first time); false when
  // there is no display to show it on.  Open already: true.
  bool Open();
  void Close();
  bool IsOpen() const { return window_ != nullptr; }
  void Hide();

  // Draws `frame` and presents it.
  void Present(const Screen& frame);
  // The renderer lost its textures: they are made anew.
  void RemakeTextures();
  void ToggleFullscreen();

 private:
  bool video_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  FramePainter painter_;
};

}  // namespace pc
