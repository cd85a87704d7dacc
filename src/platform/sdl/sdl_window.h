// The window the PC's screen shows in, with its renderer and textures:
// created when graphics opens and destroyed when it closes; each frame
// expanded from its palette to ARGB, blown up by whole factors with nearest
// neighbours and scaled smoothly into the 4:3 rectangle of the window, with
// black bars around it; full screen toggled.  Main thread only.
#pragma once

#include <SDL.h>

#include "platform/machine/screen.h"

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
  bool CreateTextures();

  bool video_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* screenTexture_ = nullptr;
  SDL_Texture* prescaled_ = nullptr;
  int prescaledW_ = 0, prescaledH_ = 0;
};

}  // namespace pc
