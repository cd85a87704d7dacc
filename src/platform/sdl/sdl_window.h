// The window the PC's screen shows in, with its renderer: created when
// graphics opens (at 4:3, as large as the display it opens on allows) and
// destroyed when it closes, hidden on the way out, full screen toggled; its
// frames painted by a FramePainter.  Main thread only.
#pragma once

#include <SDL.h>

#include "platform/machine/screen.h"
#include "platform/sdl/frame_painter.h"
#include "platform/sdl/letterbox.h"

namespace pc {

// The size of a window opening on a display whose usable area (without
// panels and docks) is `usable`: 960 x 720, or on a smaller display the
// largest 4:3 that leaves a tenth of it for the window's frame.
PixelRect FirstWindowSize(PixelRect usable);

class SdlWindow {
 public:
  // The window's size when it opens (as the display allows).
  static constexpr int kDefaultWidth = 960, kDefaultHeight = 720;

  SdlWindow() = default;
  ~SdlWindow();
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  // Opens the window (bringing up SDL's video the first time); false when
  // it cannot open, with a line on the standard error naming the cause.
  // Open already: true.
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
