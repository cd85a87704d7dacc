// Where the screen goes in windows of any shape: the largest centred 4:3
// rectangle, and whole prescale factors that just reach it.
#include <gtest/gtest.h>

#include "platform/sdl/letterbox.h"

namespace pc {
namespace {

TEST(Letterbox, LargestCentredFourByThreeRectangle) {
  struct Case {
    int w, h;
    PixelRect rect;
  };
  const Case cases[] = {
      {960, 720, {0, 0, 960, 720}},        // the default window
      {1920, 1080, {240, 0, 1440, 1080}},  // wide: bars left and right
      {1000, 1000, {0, 125, 1000, 750}},   // square: bars top and bottom
      {3840, 2160, {480, 0, 2880, 2160}},  // HiDPI output
      {5000, 200, {2366, 0, 267, 200}},    // very wide: 266.67 rounds up
      {200, 5000, {0, 2425, 200, 150}},    // very tall
      {321, 240, {0, 0, 320, 240}},        // one column spare: it goes left
      {1, 1, {0, 0, 1, 1}},                // tiny, never empty
      {3, 1, {1, 0, 1, 1}},
      {0, 480, {}},  // minimised
      {640, -1, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LetterboxRect(c.w, c.h), c.rect) << c.w << "x" << c.h;
  }
}

TEST(Letterbox, RectangleIsWithinTheOutputAndFourByThreeToTheNearestPixel) {
  for (int w = 1; w <= 400; w += 7) {
    for (int h = 1; h <= 400; h += 5) {
      const PixelRect r = LetterboxRect(w, h);
      ASSERT_GE(r.x, 0);
      ASSERT_GE(r.y, 0);
      ASSERT_LE(r.x + r.w, w);
      ASSERT_LE(r.y + r.h, h);
      // Fills one side, and is centred on the other within half a pixel.
      ASSERT_TRUE(r.w == w || r.h == h) << w << "x" << h;
      ASSERT_LE(std::abs((w - r.w) - 2 * r.x), 1);
      ASSERT_LE(std::abs((h - r.h) - 2 * r.y), 1);
      if (r.w > 1 && r.h > 1) {
        ASSERT_LE(std::abs(3 * r.w - 4 * r.h), 4) << w << "x" << h;
      }
    }
  }
}

TEST(Letterbox, PrescaleJustReachesTheTargetWithinTheTextureLimit) {
  struct Case {
    PixelRect target;
    int maxW, maxH;
    Prescale factors;
  };
  const Case cases[] = {
      {{0, 0, 960, 720}, 8192, 8192, {3, 4}},  // 960 x 800, shrunk to 960 x 720
      {{0, 0, 320, 240}, 8192, 8192, {1, 2}},
      {{240, 0, 1440, 1080}, 8192, 8192, {5, 6}},
      {{0, 0, 2880, 2160}, 4096, 2048, {9, 10}},  // 2880 x 2000 fits
      {{0, 0, 2880, 2160}, 2048, 2048, {6, 10}},  // capped at 2048 / 320
      {{0, 0, 100, 75}, 8192, 8192, {1, 1}},      // smaller than the screen
      {{0, 0, 0, 0}, 8192, 8192, {1, 1}},
      {{0, 0, 960, 720}, 100, 100, {1, 1}},  // a texture limit below the screen
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PrescaleFor(c.target, c.maxW, c.maxH), c.factors) << c.target.w << "x" << c.target.h;
  }
}

}  // namespace
}  // namespace pc
