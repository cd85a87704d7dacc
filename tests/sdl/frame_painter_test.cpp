// Painting frames into a window's pixels: the picture as sharp as SDL's own
// renderer draws it blown up by whole factors and then smoothly scaled,
// only what changed painted again, and everything after a new surface or
// palette, in 32-bit and other formats.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "host/sdl/frame_painter.h"
#include "host/sdl/letterbox.h"

namespace pc {
namespace {

using SurfacePtr = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;

SurfacePtr NewSurface(int w, int h, Uint32 format = SDL_PIXELFORMAT_RGB888) {
  return SurfacePtr(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, format), &SDL_FreeSurface);
}

// A frame of random pixels in sixteen bright colours: every pixel's edge
// is a seam.
Screen NoisyFrame(unsigned seed) {
  Screen s;
  for (int i = 0; i < 16; ++i) {
    s.palette[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>((i * 73) & 0xFF),
                                              static_cast<std::uint8_t>((i * 151 + 40) & 0xFF),
                                              static_cast<std::uint8_t>((i * 37 + 200) & 0xFF)};
  }
  std::mt19937 random(seed);
  for (auto& p : s.pixels) p = static_cast<std::uint8_t>(random() % 16);
  return s;
}

Uint32 PixelAt(const SDL_Surface* s, int x, int y) {
  return reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch)[x];
}

int ChannelDifference(Uint32 a, Uint32 b) {
  int most = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    most = std::max(most, std::abs(static_cast<int>((a >> shift) & 0xFF) -
                                   static_cast<int>((b >> shift) & 0xFF)));
  }
  return most;
}

// What SDL's software renderer draws for `frame` in a `w` x `h` output:
// the screen blown up by whole factors with nearest neighbours into a
// target texture, which is then scaled linearly into the letterbox.
SurfacePtr RendererPicture(const Screen& frame, int w, int h) {
  SurfacePtr out = NewSurface(w, h);
  SDL_Renderer* r = SDL_CreateSoftwareRenderer(out.get());
  EXPECT_NE(r, nullptr) << SDL_GetError();
  if (!r) return out;
  SDL_Texture* screen = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                          Screen::kWidth, Screen::kHeight);
  std::vector<Uint32> argb(frame.pixels.size());
  for (std::size_t i = 0; i < argb.size(); ++i) {
    const Rgb& c = frame.palette[frame.pixels[i]];
    argb[i] = 0xFF000000u | (Uint32{c.r} << 16) | (Uint32{c.g} << 8) | c.b;
  }
  SDL_UpdateTexture(screen, nullptr, argb.data(), Screen::kWidth * 4);
  SDL_SetTextureScaleMode(screen, SDL_ScaleModeNearest);
  const PixelRect box = LetterboxRect(w, h);
  const int fx = (box.w + Screen::kWidth - 1) / Screen::kWidth;
  const int fy = (box.h + Screen::kHeight - 1) / Screen::kHeight;
  SDL_Texture* blown =
      SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                        Screen::kWidth * std::max(fx, 1), Screen::kHeight * std::max(fy, 1));
  SDL_SetTextureScaleMode(blown, SDL_ScaleModeLinear);
  SDL_SetRenderTarget(r, blown);
  SDL_RenderCopy(r, screen, nullptr, nullptr);
  SDL_SetRenderTarget(r, nullptr);
  SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
  SDL_RenderClear(r);
  const SDL_Rect dst{box.x, box.y, box.w, box.h};
  SDL_RenderCopy(r, blown, nullptr, &dst);
  SDL_RenderPresent(r);
  SDL_DestroyTexture(blown);
  SDL_DestroyTexture(screen);
  SDL_DestroyRenderer(r);
  return out;
}

TEST(FramePainter, PaintsTheSharpPictureOfSdlsRendererAndBlackBars) {
  constexpr int kRounding = 8;
  const Screen frame = NoisyFrame(1);
  struct Size {
    int w, h;
  };
  for (const Size size : {Size{960, 720}, Size{1000, 700}, Size{700, 1000}, Size{1440, 1080},
                          Size{2560, 1920}, Size{321, 240}, Size{160, 120}}) {
    const SurfacePtr want = RendererPicture(frame, size.w, size.h);
    const SurfacePtr got = NewSurface(size.w, size.h);
    FramePainter painter;
    const std::vector<SDL_Rect>& painted = painter.Paint(got.get(), frame);
    ASSERT_EQ(painted.size(), 1u);
    EXPECT_EQ(painted[0].w, size.w);
    EXPECT_EQ(painted[0].h, size.h);
    int differ = 0, worst = 0;
    for (int y = 0; y < size.h; ++y) {
      for (int x = 0; x < size.w; ++x) {
        const int d = ChannelDifference(PixelAt(got.get(), x, y), PixelAt(want.get(), x, y));
        worst = std::max(worst, d);
        differ += d > kRounding;
      }
    }
    // Rounding apart (SDL mixes with 7 bits of weight), the same pixels:
    // mixed only on the same seams, where neighbours differ by a hundred.
    EXPECT_EQ(differ, 0) << size.w << "x" << size.h << ", worst channel difference " << worst;
  }
}

TEST(FramePainter, PaintsOnlyWhatChangedAndExactlyAsAWholePaint) {
  struct Change {
    int x1, y1, x2, y2;
  };
  const Change changes[] = {
      {76, 81, 242, 183},  // the wolf's area
      {0, 0, 0, 0},        // one corner pixel
      {319, 199, 319, 199},
      {249, 0, 319, 15},  // the score
  };
  for (const int w : {960, 1003, 2560}) {
    const int h = w * 3 / 4 + 17;
    Screen before = NoisyFrame(2);
    Screen after = before;
    std::mt19937 random(3);
    for (const Change& c : changes) {
      for (int y = c.y1; y <= c.y2; ++y) {
        for (int x = c.x1; x <= c.x2; ++x) {
          after.At(x, y) = static_cast<std::uint8_t>((after.At(x, y) + 1 + random() % 15) % 16);
        }
      }
    }
    const SurfacePtr surface = NewSurface(w, h);
    FramePainter painter;
    painter.Paint(surface.get(), before);
    // Marked, so that any pixel painted again shows.
    constexpr Uint32 kMark = 0x00ABCDEF;
    SDL_FillRect(surface.get(), nullptr, kMark);
    const std::vector<SDL_Rect> painted = painter.Paint(surface.get(), after);

    const SurfacePtr whole = NewSurface(w, h);
    FramePainter fresh;
    fresh.Paint(whole.get(), after);
    const SurfacePtr old = NewSurface(w, h);
    FramePainter previous;
    previous.Paint(old.get(), before);

    auto inPainted = [&](int x, int y) {
      for (const SDL_Rect& r : painted) {
        if (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h) return true;
      }
      return false;
    };
    long area = 0;
    for (const SDL_Rect& r : painted) area += long{r.w} * r.h;
    long changedOutput = 0;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const Uint32 p = PixelAt(surface.get(), x, y);
        const bool changed = PixelAt(whole.get(), x, y) != PixelAt(old.get(), x, y);
        changedOutput += changed;
        if (inPainted(x, y)) {
          ASSERT_EQ(p, PixelAt(whole.get(), x, y)) << w << ": " << x << "," << y;
        } else {
          ASSERT_EQ(p, kMark) << "painted outside its rectangles at " << x << "," << y;
          ASSERT_FALSE(changed) << "a changed pixel left unpainted at " << x << "," << y;
        }
      }
    }
    // The rectangles hold little more than what changed (the rows joined
    // between the score and the corner, a seam line around each).
    const PixelRect box = LetterboxRect(w, h);
    const double scale = static_cast<double>(box.w) / Screen::kWidth;
    EXPECT_LE(static_cast<double>(area),
              static_cast<double>(changedOutput) + 320 * 16 * scale * scale * 1.3)
        << w;
    // Nothing changed: nothing painted.
    EXPECT_TRUE(painter.Paint(surface.get(), after).empty()) << w;
  }
}

TEST(FramePainter, ANewPaletteOrSurfacePaintsEverything) {
  Screen frame = NoisyFrame(4);
  SurfacePtr surface = NewSurface(800, 600);
  FramePainter painter;
  painter.Paint(surface.get(), frame);
  frame.palette[3] = {1, 2, 3};
  EXPECT_EQ(painter.Paint(surface.get(), frame).size(), 1u);
  EXPECT_EQ(painter.Paint(surface.get(), frame).size(), 0u);
  SurfacePtr other = NewSurface(640, 480);
  const std::vector<SDL_Rect>& painted = painter.Paint(other.get(), frame);
  ASSERT_EQ(painted.size(), 1u);
  EXPECT_EQ(painted[0].w, 640);
  painter.Forget();
  EXPECT_EQ(painter.Paint(other.get(), frame).size(), 1u);
  // Asked for everything with nothing changed: everything.
  EXPECT_EQ(painter.Paint(other.get(), frame, true).size(), 1u);
}

TEST(FramePainter, SurfacesOfOtherFormatsGetTheSamePicture) {
  const Screen frame = NoisyFrame(5);
  const SurfacePtr reference = NewSurface(1000, 700);
  FramePainter painter;
  painter.Paint(reference.get(), frame);
  for (const Uint32 format : {SDL_PIXELFORMAT_RGB565, SDL_PIXELFORMAT_RGB24, SDL_PIXELFORMAT_BGR888,
                              SDL_PIXELFORMAT_ARGB2101010}) {
    SurfacePtr other(SDL_CreateRGBSurfaceWithFormat(0, 1000, 700, 32, format), &SDL_FreeSurface);
    ASSERT_NE(other, nullptr) << SDL_GetPixelFormatName(format);
    FramePainter p;
    p.Paint(other.get(), frame);
    const SurfacePtr back(SDL_ConvertSurfaceFormat(other.get(), SDL_PIXELFORMAT_RGB888, 0),
                          &SDL_FreeSurface);
    ASSERT_NE(back, nullptr);
    const int tolerance = format == SDL_PIXELFORMAT_RGB565 ? 8 : 2;
    int differ = 0;
    for (int y = 0; y < 700; y += 3) {
      for (int x = 0; x < 1000; x += 3) {
        differ += ChannelDifference(PixelAt(back.get(), x, y), PixelAt(reference.get(), x, y)) >
                  tolerance;
      }
    }
    EXPECT_EQ(differ, 0) << SDL_GetPixelFormatName(format);
  }
}

}  // namespace
}  // namespace pc
