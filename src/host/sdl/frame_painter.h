// The PC's screen painted into the pixels of a window (an SDL surface):
// each pixel's palette colour scaled sharply (letterbox.h) into the 4:3
// rectangle of the window, black bars around it.  Only what changed since
// the last frame is painted again: the rows of the screen that differ, and
// within them the columns that do, so a pose or a score costs the area it
// covers, whatever the window's size.  No buffer grows with the surface
// beyond a few lines of it.  Main thread only.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "host/sdl/letterbox.h"
#include "pc/machine/screen.h"

namespace pc {

class FramePainter {
 public:
  // More separate changed areas than this are painted as fewer, larger ones.
  static constexpr std::size_t kMaxAreas = 8;

  FramePainter() = default;
  FramePainter(const FramePainter&) = delete;
  FramePainter& operator=(const FramePainter&) = delete;

  // Paints `frame` into `surface`: only what differs from the frame painted
  // last, unless `all`, or the surface (its pixels, size or format) or the
  // palette is not the last one's.  Returns the rectangles of the surface
  // that were painted (the whole surface when all of it was).
  const std::vector<SDL_Rect>& Paint(SDL_Surface* surface, const Screen& frame, bool all = false);
  // The next paint paints everything (the surface is gone).
  void Forget() { valid_ = false; }

 private:
  // A rectangle of the screen, corners included.
  struct Area {
    int x1, y1, x2, y2;
  };
  bool SameSurface(const SDL_Surface* s) const;
  void Setup(SDL_Surface* surface, const Palette& palette);
  void ChangedAreas(const Screen& frame, std::vector<Area>& areas) const;
  // Paints the output pixels that show screen area `a`; the output
  // rectangle painted.
  SDL_Rect PaintArea(SDL_Surface* surface, const Screen& frame, const Area& a);
  // Screen row `y`, scaled, for output columns [x0, x1]: one of the two
  // cached lines.
  const std::uint32_t* Line(const Screen& frame, int y, int x0, int x1);

  bool valid_ = false;
  // The surface painted last, as it was.
  const SDL_Surface* surface_ = nullptr;
  const void* pixels_ = nullptr;
  int width_ = 0, height_ = 0, pitch_ = 0;
  Uint32 format_ = 0;
  bool direct_ = false;  // 32 bits a pixel, a byte a channel: painted in place
  Screen shown_;         // the frame painted last
  std::uint32_t colour_[256] = {};
  PixelRect rect_;
  std::vector<ScaleStep> columns_, rows_;
  // Two scaled screen lines (the screen row each holds, -1: none), and a
  // line of output for surfaces of other formats.
  std::vector<std::uint32_t> line_[2], out_;
  int lineRow_[2] = {-1, -1};
  int lineNext_ = 0;  // the one to fill next
  std::vector<Area> areas_;
  std::vector<SDL_Rect> painted_;
};

}  // namespace pc
