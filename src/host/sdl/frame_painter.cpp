// Painting a frame into a window's pixels: what changed, palette colours
// scaled sharply, and the black bars.
#include "host/sdl/frame_painter.h"

#include <algorithm>
#include <cstring>

namespace pc {
namespace {

// `a` and `b` mixed by `weight` / 256, each byte on its own.
inline std::uint32_t Mix(std::uint32_t a, std::uint32_t b, std::uint32_t weight) {
  // Two bytes are mixed per multiplication: the mask leaves eight zero bits above each, and 255 *
  // 256 still fits in sixteen, so nothing carries into the neighbour while `weight` is at most
  // 256. 200 and 100 at weight 64 give (200 * 192 + 100 * 64) >> 8 = 175.
  const std::uint32_t keep = 256 - weight;
  const std::uint32_t rb = ((a & 0x00FF00FFu) * keep + (b & 0x00FF00FFu) * weight) >> 8;
  // This pair is not shifted back down: the product by 256ths already leaves the two results in
  // the high byte of each half, where the last mask picks them up.
  const std::uint32_t ag = ((a >> 8) & 0x00FF00FFu) * keep + ((b >> 8) & 0x00FF00FFu) * weight;
  return (rb & 0x00FF00FFu) | (ag & 0xFF00FF00u);
}

// Mix works on whole bytes, so a channel that straddles two of them, such as mask 0x3FF00, cannot
// be mixed in place.
bool ByteChannel(Uint32 mask) {
  return mask == 0xFFu || mask == 0xFF00u || mask == 0xFF0000u || mask == 0xFF000000u;
}

// The output pixels of `steps` that show screen pixels first..last: a
// step shows the pixels it mixes.
void OutputSpan(const std::vector<ScaleStep>& steps, int first, int last, int& from, int& to) {
  // Both searches rely on `steps` rising from left to right. A step mixing pixels 4 and 5 belongs
  // to the span of either: it shows up to 5, so it is not skipped for first = 5, and it starts at
  // 4, so it is kept for last = 4.
  const auto shown = [](const ScaleStep& s) { return s.weight ? s.second : s.first; };
  const auto begin = std::partition_point(steps.begin(), steps.end(),
                                          [&](const ScaleStep& s) { return shown(s) < first; });
  const auto end =
      std::partition_point(begin, steps.end(), [&](const ScaleStep& s) { return s.first <= last; });
  // With no step in the span, `to` ends up one below `from`, which PaintArea takes as nothing to
  // paint.
  from = static_cast<int>(begin - steps.begin());
  to = static_cast<int>(end - steps.begin()) - 1;
}

}  // namespace

// The same surface pointer is not proof enough, as its pixels, size or format may differ from
// those the tables were built for. The old pointers are only compared, never followed.
bool FramePainter::SameSurface(const SDL_Surface* s) const {
  return valid_ && s == surface_ && s->pixels == pixels_ && s->w == width_ && s->h == height_ &&
         s->pitch == pitch_ && s->format->format == format_;
}

void FramePainter::Setup(SDL_Surface* surface, const Palette& palette) {
  const SDL_PixelFormat* f = surface->format;
  surface_ = surface;
  pixels_ = surface->pixels;
  width_ = surface->w;
  height_ = surface->h;
  pitch_ = surface->pitch;
  format_ = f->format;
  direct_ = f->BytesPerPixel == 4 && ByteChannel(f->Rmask) && ByteChannel(f->Gmask) &&
            ByteChannel(f->Bmask);
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const Rgb& c = palette[i];
    // Surfaces of other formats get a line of ARGB8888 converted.
    colour_[i] = direct_ ? SDL_MapRGB(f, c.r, c.g, c.b)
                         : 0xFF000000u | (Uint32{c.r} << 16) | (Uint32{c.g} << 8) | Uint32{c.b};
  }
  // The rectangle comes first because both scales are made to its size. Each line buffer then
  // holds a full picture width, so the span of any area fits.
  rect_ = LetterboxRect(width_, height_);
  columns_ = SharpScale(Screen::kWidth, rect_.w);
  rows_ = SharpScale(Screen::kHeight, rect_.h);
  const auto width = static_cast<std::size_t>(std::max(rect_.w, 0));
  for (auto& line : line_) line.assign(width, 0);
  out_.assign(direct_ ? 0 : width, 0);
  valid_ = true;
}

void FramePainter::ChangedAreas(const Screen& frame, std::vector<Area>& areas) const {
  // Rows a few apart go in one area: painting the rows between costs less
  // than another rectangle for the window system.
  constexpr int kJoin = 4;
  areas.clear();
  for (int y = 0; y < Screen::kHeight; ++y) {
    const std::uint8_t* now = frame.pixels.data() + Screen::IndexOf(0, y);
    const std::uint8_t* was = shown_.pixels.data() + Screen::IndexOf(0, y);
    if (std::memcmp(now, was, Screen::kWidth) == 0) continue;
    // The rows are known to differ, so both scans stop at a differing byte and need no bounds
    // check.
    int x1 = 0, x2 = Screen::kWidth - 1;
    while (now[x1] == was[x1]) ++x1;
    while (now[x2] == was[x2]) --x2;
    // Rows arrive from top to bottom, so only the last area can be near. After a change in row 10,
    // one in row 14 joins it, while one in row 15 starts a new area.
    if (!areas.empty() && y - areas.back().y2 <= kJoin) {
      Area& a = areas.back();
      a.x1 = std::min(a.x1, x1);
      a.x2 = std::max(a.x2, x2);
      a.y2 = y;
    } else if (areas.size() == kMaxAreas) {
      // The list is full, so the last area stretches down to this row, taking in the unchanged
      // rows between. That paints more than needed but misses no change.
      Area& a = areas.back();
      a = {std::min(a.x1, x1), a.y1, std::max(a.x2, x2), y};
    } else {
      areas.push_back({x1, y, x2, y});
    }
  }
}

// A cached line is found by its row alone, so it is good only for one frame and one x0..x1.
// PaintArea empties the cache before each area for that reason.
const std::uint32_t* FramePainter::Line(const Screen& frame, int y, int x0, int x1) {
  for (int i = 0; i < 2; ++i) {
    if (lineRow_[i] == y) return line_[i].data();
  }
  // The slots are filled in turn. As PaintArea goes down the rows and asks for the upper line
  // first, fetching the lower one replaces the older line, not the upper one still in use.
  const int i = lineNext_;
  lineNext_ = 1 - lineNext_;
  lineRow_[i] = y;
  std::uint32_t* out = line_[static_cast<std::size_t>(i)].data();
  const std::uint8_t* src = frame.pixels.data() + Screen::IndexOf(0, y);
  for (int x = x0; x <= x1; ++x) {
    const ScaleStep& s = columns_[static_cast<std::size_t>(x)];
    std::uint32_t c = colour_[src[s.first]];
    if (s.weight) c = Mix(c, colour_[src[s.second]], s.weight);
    out[x - x0] = c;
  }
  return out;
}

SDL_Rect FramePainter::PaintArea(SDL_Surface* surface, const Screen& frame, const Area& a) {
  int x0, x1, y0, y1;
  OutputSpan(columns_, a.x1, a.x2, x0, x1);
  OutputSpan(rows_, a.y1, a.y2, y0, y1);
  // A picture smaller than the screen leaves some pixels out: at 80 columns for 320, the first two
  // steps mix pixels 1 with 2 and 5 with 6, so a change in column 3 alone has no output.
  if (x0 > x1 || y0 > y1) return {0, 0, 0, 0};
  lineRow_[0] = lineRow_[1] = -1;
  const int n = x1 - x0 + 1;
  const auto bytes = static_cast<std::size_t>(n) * 4;
  for (int y = y0; y <= y1; ++y) {
    const ScaleStep& s = rows_[static_cast<std::size_t>(y)];
    // The pitch counts bytes and may exceed the width of a line, so rows are stepped as bytes and
    // only then viewed as 32-bit pixels.
    auto* row = static_cast<Uint8*>(surface->pixels) +
                static_cast<std::ptrdiff_t>(rect_.y + y) * surface->pitch;
    std::uint32_t* dst =
        direct_ ? reinterpret_cast<std::uint32_t*>(row) + rect_.x + x0 : out_.data();
    const std::uint32_t* upper = Line(frame, s.first, x0, x1);
    if (s.weight == 0) {
      std::memcpy(dst, upper, bytes);
    } else {
      const std::uint32_t* lower = Line(frame, s.second, x0, x1);
      // Line has already mixed sideways; this mixes the two scaled lines downwards, with one
      // weight for the whole row.
      for (int x = 0; x < n; ++x) dst[x] = Mix(upper[x], lower[x], s.weight);
    }
    if (!direct_) {
      SDL_ConvertPixels(n, 1, SDL_PIXELFORMAT_ARGB8888, dst, n * 4, format_,
                        row + (rect_.x + x0) * surface->format->BytesPerPixel, surface->pitch);
    }
  }
  return {rect_.x + x0, rect_.y + y0, n, y1 - y0 + 1};
}

const std::vector<SDL_Rect>& FramePainter::Paint(SDL_Surface* surface, const Screen& frame,
                                                 bool all) {
  painted_.clear();
  if (!surface || surface->w <= 0 || surface->h <= 0) return painted_;
  // A new palette alters pixels whose indices stayed the same, which ChangedAreas would not see,
  // so it forces a full paint just as another surface does.
  if (!SameSurface(surface) || frame.palette != shown_.palette) {
    Setup(surface, frame.palette);
    all = true;
  }
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return painted_;
  if (all) {
    // The bars, then the whole picture.
    const Uint32 black = SDL_MapRGB(surface->format, 0, 0, 0);
    // In a 1000 x 600 window the picture is 800 x 600 at x = 100: the side bars are 100 wide each,
    // and the top and bottom ones have no height and are skipped.
    const SDL_Rect bars[] = {{0, 0, width_, rect_.y},
                             {0, rect_.y + rect_.h, width_, height_ - rect_.y - rect_.h},
                             {0, rect_.y, rect_.x, rect_.h},
                             {rect_.x + rect_.w, rect_.y, width_ - rect_.x - rect_.w, rect_.h}};
    for (const SDL_Rect& bar : bars) {
      if (bar.w > 0 && bar.h > 0) SDL_FillRect(surface, &bar, black);
    }
    PaintArea(surface, frame, {0, 0, Screen::kWidth - 1, Screen::kHeight - 1});
    painted_.push_back({0, 0, width_, height_});
  } else {
    ChangedAreas(frame, areas_);
    for (const Area& a : areas_) {
      const SDL_Rect r = PaintArea(surface, frame, a);
      if (r.w > 0 && r.h > 0) painted_.push_back(r);
    }
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  // This must follow ChangedAreas, which compares against the frame before. The returned list is a
  // member and holds only until the next call.
  shown_ = frame;
  return painted_;
}

}  // namespace pc
