// The window: its lifetime and its full screen.
#include "platform/sdl/sdl_window.h"

#include <algorithm>
#include <cstdint>

#include "platform/sdl/letterbox.h"

namespace pc {
namespace {

constexpr char kTitle[] = "Яйцехват";

}  // namespace

// The window and renderer go first, while SDL's video is still up; video_ is set only when Open()
// kept the subsystem, so the quit matches one init.
SdlWindow::~SdlWindow() {
  Close();
  if (video_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool SdlWindow::Open() {
  if (window_) return true;
  // video_ outlives Close(), so a later Open() skips the start and the driver check.
  if (!video_) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    // With no display SDL falls back on drivers that show nothing; that is
    // no display, unless the player asked for one of them by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    const bool invisible =
        driver && (SDL_strcasecmp(driver, "offscreen") == 0 ||
                   SDL_strcasecmp(driver, "dummy") == 0 || SDL_strcasecmp(driver, "evdev") == 0);
    // The hint may list several drivers, so the name is looked for inside it: "x11,dummy" lets
    // "dummy" through.
    if (invisible && !(asked && SDL_strcasestr(asked, driver))) {
      // video_ is still false here, so the destructor would not undo this init.
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      return false;
    }
    video_ = true;
  }
  int width = kDefaultWidth, height = kDefaultHeight;
  SDL_Rect usable;
  // A usable 1280 x 700 is too low for 720: nine tenths are 1152 x 630, which gives 840 x 630.
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0 &&
      (width > usable.w || height > usable.h)) {
    // A small display: the largest 4:3 window that fits, room for its frame.
    const PixelRect fit = LetterboxRect(usable.w * 9 / 10, usable.h * 9 / 10);
    width = std::max(fit.w, 320);
    height = std::max(fit.h, 240);
  }
  window_ = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window_) return false;
  SDL_SetWindowMinimumSize(window_, 160, 120);
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
  // Close() copes with a null renderer and clears window_, so the next Open() starts afresh.
  if (!renderer_ || !painter_.Start(renderer_)) {
    Close();
    return false;
  }
  SDL_StartTextInput();
  return true;
}

void SdlWindow::RemakeTextures() { painter_.Start(renderer_); }

void SdlWindow::Present(const Screen& frame) { painter_.Paint(frame); }

void SdlWindow::Hide() {
  if (window_) SDL_HideWindow(window_);
}

void SdlWindow::Close() {
  if (!window_) return;
  SDL_StopTextInput();
  // The painter stops while the renderer it was started with still exists.
  painter_.Stop();
  if (renderer_) SDL_DestroyRenderer(renderer_);
  SDL_DestroyWindow(window_);
  renderer_ = nullptr;
  window_ = nullptr;
}

void SdlWindow::ToggleFullscreen() {
  if (!window_) return;
  // The window's own flags are asked, so no copy can go stale; SDL_WINDOW_FULLSCREEN_DESKTOP
  // contains this bit too.
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

}  // namespace pc
