// The window: its lifetime, its size and full screen, and showing frames.
#include "host/sdl/sdl_window.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host/common/screen_png.h"
#include "host/sdl/frame_trace.h"
#include "host/sdl/wake_gate.h"
#include "host/sdl/x11_errors.h"

namespace pc {
namespace {

constexpr char kTitle[] = "Яйцехват";
constexpr char kPausedNote[] = " — пауза / paused";
constexpr char kMutedNote[] = " — без звука / muted";

// The one line on the standard error that says why the window did not
// open: what failed, on which display, and why (SDL's own words).  `why`
// is taken before anything else asks SDL, which would overwrite its error.
void ReportNoWindow(const char* what, const std::string& why) {
  std::string where;
  if (const char* driver = SDL_GetCurrentVideoDriver()) where = std::string("SDL's ") + driver;
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = SDL_getenv(name);
    if (!value || !*value) continue;
    where += (where.empty() ? "" : ", ") + std::string(name) + " " + value;
  }
  if (where.empty()) where = "neither DISPLAY nor WAYLAND_DISPLAY is set";
  std::fprintf(stderr, "eggcatch: no window: %s (%s): %s\n", what, where.c_str(), why.c_str());
}

std::string SdlError() { return std::string("SDL: ") + SDL_GetError(); }

// SDL's video drivers that put nothing on any screen.
bool ShowsNothing(const char* driver) {
  if (!driver) return false;
  for (const char* name : {"dummy", "offscreen", "evdev"}) {
    if (SDL_strcasecmp(driver, name) == 0) return true;
  }
  return false;
}

bool HiddenVideoAllowed() {
  const char* value = SDL_getenv(kAllowHiddenVideoVariable);
  return value && SDL_strcmp(value, "1") == 0;
}

}  // namespace

Screen DimmedFrame(const Screen& frame) {
  Screen dimmed = frame;
  for (Rgb& c : dimmed.palette) {
    const auto dim = [](std::uint8_t v) {
      return static_cast<std::uint8_t>(v * SdlWindow::kDimmedPercent / 100);
    };
    c = {dim(c.r), dim(c.g), dim(c.b)};
  }
  return dimmed;
}

PixelRect FirstWindowSize(PixelRect usable) {
  const PixelRect room{0, 0, usable.w - usable.w / 10, usable.h - usable.h / 10};
  if (room.w <= 0 || room.h <= 0 ||
      (SdlWindow::kDefaultWidth <= room.w && SdlWindow::kDefaultHeight <= room.h)) {
    return {0, 0, SdlWindow::kDefaultWidth, SdlWindow::kDefaultHeight};
  }
  const PixelRect fit = LetterboxRect(room.w, room.h);
  return {0, 0, fit.w, fit.h};
}

SdlWindow::~SdlWindow() {
  Close();
  if (video_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool SdlWindow::Open() {
  if (window_) return true;
  if (!video_) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      ReportNoWindow("no display", SdlError());
      return false;
    }
    // SDL's drivers that show nothing (which it falls back on with no
    // display, and which SDL_VIDEODRIVER can name) give a game nobody can
    // see or steer: no display, unless a test asks for them.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (ShowsNothing(driver) && !HiddenVideoAllowed()) {
      const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
      const std::string why =
          std::string(asked && SDL_strcasestr(asked, driver) ? "SDL_VIDEODRIVER asks for SDL's \""
                                                             : "SDL found only its \"") +
          driver + "\" video driver, which shows nothing";
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      ReportNoWindow("no display", why);
      return false;
    }
    video_ = true;
    // X11 takes the window's pixels from shared memory as they are (the
    // run's hint); Wayland and KMS have no such pixels of their own in SDL,
    // which then makes them with a renderer, unless the player said not.
    if (driver &&
        (SDL_strcasecmp(driver, "wayland") == 0 || SDL_strcasecmp(driver, "kmsdrm") == 0)) {
      SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "1");
    }
  }
  // The first window fits the display it opens on: the first, where
  // SDL centres it.
  constexpr int kDisplay = 0;
  SDL_Rect usable{};
  PixelRect size{0, 0, kDefaultWidth, kDefaultHeight};
  if (SDL_GetDisplayUsableBounds(kDisplay, &usable) == 0) {
    size = FirstWindowSize({usable.x, usable.y, usable.w, usable.h});
  }
  if (choice_.width > 0 && choice_.height > 0) {
    // The player's size, never beyond the display (sized back below).
    size = {0, 0, choice_.width, choice_.height};
  }
  window_ = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED_DISPLAY(kDisplay),
                             SDL_WINDOWPOS_CENTERED_DISPLAY(kDisplay), size.w, size.h,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                                 (choice_.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0));
  if (!window_) {
    ReportNoWindow("it cannot be created", SdlError());
    return false;
  }
  SDL_SetWindowMinimumSize(window_, std::min(size.w, 160), std::min(size.h, 120));
  SDL_Rect display;
  if (SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(window_), 0), &display) == 0) {
    SDL_SetWindowMaximumSize(window_, display.w, display.h);
  }
  if (!SDL_GetWindowSurface(window_)) {
    ReportNoWindow("no pixels for it", SdlError());
    Close();
    return false;
  }
  painter_.Forget();
  SetTitle();
  SDL_StartTextInput();
  X11WatchWindow(true);
  return true;
}

void SdlWindow::SetTitle() {
  if (!window_) return;
  std::string title = kTitle;
  if (paused_) title += kPausedNote;
  if (muted_) {
    title += kMutedNote;
  } else if (volume_ < 100) {
    title +=
        " — громкость " + std::to_string(volume_) + "% / volume " + std::to_string(volume_) + "%";
  }
  SDL_SetWindowTitle(window_, title.c_str());
}

bool SdlWindow::SaveShown(const std::string& path) {
  SDL_Surface* surface = window_ ? SDL_GetWindowSurface(window_) : nullptr;
  if (!surface || surface->w <= 0 || surface->h <= 0) return false;
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(surface->w) *
                                static_cast<std::size_t>(surface->h) * 3);
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
  const int converted =
      SDL_ConvertPixels(surface->w, surface->h, surface->format->format, surface->pixels,
                        surface->pitch, SDL_PIXELFORMAT_RGB24, rgb.data(), surface->w * 3);
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  return converted == 0 && SaveRgbPng(rgb.data(), surface->w, surface->h, path);
}

void SdlWindow::ShowState(bool paused, bool muted, int volume, const Screen& frame) {
  const bool repaint = paused != paused_;
  paused_ = paused;
  muted_ = muted;
  volume_ = volume;
  SetTitle();
  if (repaint) Redraw(frame);
}

bool SdlWindow::SizeBackToDisplay() {
  // A window manager keeps the window to its largest size; without one the
  // window system takes any size a client asks for.  The window's pixels
  // are as many as its own, so it is sized back before they are taken.
  SDL_Rect display;
  const int index = SDL_GetWindowDisplayIndex(window_);
  if (index < 0 || SDL_GetDisplayBounds(index, &display) != 0) return false;
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  if (w <= display.w && h <= display.h) return false;
  SDL_SetWindowSize(window_, std::min(w, display.w), std::min(h, display.h));
  return true;
}

void SdlWindow::Show(const Screen& frame, bool all) {
  if (!window_ || SizeBackToDisplay()) return;
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface) return;
  if (paused_) dimmed_ = DimmedFrame(frame);
  const std::vector<SDL_Rect>& painted = painter_.Paint(surface, paused_ ? dimmed_ : frame, all);
  if (all) {
    SDL_UpdateWindowSurface(window_);
  } else if (!painted.empty()) {
    SDL_UpdateWindowSurfaceRects(window_, painted.data(), static_cast<int>(painted.size()));
  }
  TracePresented(frame, surface->w, surface->h);
}

void SdlWindow::Present(const Screen& frame) { Show(frame, false); }

void SdlWindow::Redraw(const Screen& frame) { Show(frame, true); }

void SdlWindow::Hide() {
  if (window_) SDL_HideWindow(window_);
}

void SdlWindow::Close() {
  if (!window_) return;
  X11WatchWindow(false);
  SDL_StopTextInput();
  painter_.Forget();
  // No other thread is on its way to waking the main thread through this
  // window, nor starts to until it is gone.
  {
    const auto gate = EnterWakeGate();
    SDL_DestroyWindow(window_);
  }
  window_ = nullptr;
}

void SdlWindow::ToggleFullscreen() {
  if (!window_) return;
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

}  // namespace pc
