// The window the PC's screen shows in: created when graphics opens (at 4:3,
// as large as the display it opens on allows) and destroyed when it closes,
// hidden on the way out, full screen toggled, never larger than its
// display.  Its frames are painted by a FramePainter straight into the
// window's pixels, which SDL hands to the window system (X11: shared
// memory, only the rectangles painted).  While the player pauses, its
// title says so and the picture shows dimmed (the PC's screen itself is
// left as it is).  Main thread only.
#pragma once

#include <SDL.h>

#include <string>

#include "host/sdl/frame_painter.h"
#include "host/sdl/letterbox.h"
#include "pc/machine/screen.h"

namespace pc {

// The setting with which a test (or the benchmark) has the window open on
// one of SDL's video drivers that show nothing ("dummy", "offscreen"):
// "1".  Otherwise those are refused as no display is.
inline constexpr const char* kAllowHiddenVideoVariable = "EGGCATCH_ALLOW_HIDDEN_VIDEO";

// The size of a window opening on a display whose usable area (without
// panels and docks) is `usable`: 960 x 720, or on a smaller display the
// largest 4:3 that leaves a tenth of it for the window's frame.
PixelRect FirstWindowSize(PixelRect usable);

// The player's choices for the window as it opens.
struct WindowChoice {
  bool fullscreen = false;
  int width = 0, height = 0;  // 0: as large as the display allows
};

// `frame` as the window shows it while paused: each colour of its palette
// at kDimmed of its brightness.
Screen DimmedFrame(const Screen& frame);

class SdlWindow {
 public:
  static constexpr int kDimmedPercent = 40;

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

  // Shows `frame`: paints and presents what changed since the frame shown
  // last.
  void Present(const Screen& frame);
  // Paints and presents all of `frame`: the window was resized, exposed or
  // restored, or lost its pixels.
  void Redraw(const Screen& frame);
  void ToggleFullscreen();
  // Before it opens: the player's choices.
  void Choose(const WindowChoice& choice) { choice_ = choice; }
  // The player paused or went on, turned the sound off or on or set its
  // volume (per cent): the title says so, and a paused picture is dimmed;
  // `frame` is painted again.
  void ShowState(bool paused, bool muted, int volume, const Screen& frame);
  // The window's pixels as they stand, as a PNG at `path`; false if there
  // is no window or it cannot be written.
  bool SaveShown(const std::string& path);

 private:
  void SetTitle();
  void Show(const Screen& frame, bool all);
  // A window larger than its display is sized back to it (and painted when
  // that size arrives); true if it had to be.
  bool SizeBackToDisplay();

  bool video_ = false;
  SDL_Window* window_ = nullptr;
  FramePainter painter_;
  WindowChoice choice_;
  bool paused_ = false, muted_ = false;
  int volume_ = 100;
  Screen dimmed_;
};

}  // namespace pc
