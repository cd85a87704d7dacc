// Where the screen goes in windows of any shape: the largest centred 4:3
// rectangle, and the sharp scale into it.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "host/sdl/letterbox.h"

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

TEST(SharpScale, StepsForKnownSizes) {
  struct Case {
    int source, size;
    std::vector<ScaleStep> firstSteps;  // the steps from the first on
    std::size_t at = 0;                 // or from this one
  };
  const Case cases[] = {
      // Whole factor: every output pixel one screen pixel.
      {320, 960, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {1, 1, 0}}},
      // 720 rows from 200: blown up by 4 to 800, shrunk by 9/10; the seam
      // between rows 0 and 1 falls in output row 3.
      {200, 720, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 1, 100}, {1, 1, 0}}},
      {200, 720, {{198, 199, 156}, {199, 199, 0}, {199, 199, 0}}, 716},
      {320, 320, {{0, 0, 0}, {1, 1, 0}, {2, 2, 0}}},
      // Smaller than the screen: each output pixel halfway between two.
      {320, 160, {{0, 1, 128}, {2, 3, 128}}},
      {200, 1, {{99, 100, 128}}},
  };
  for (const Case& c : cases) {
    const std::vector<ScaleStep> steps = SharpScale(c.source, c.size);
    ASSERT_EQ(steps.size(), static_cast<std::size_t>(c.size));
    for (std::size_t i = 0; i < c.firstSteps.size(); ++i) {
      const ScaleStep& s = steps[c.at + i];
      const ScaleStep& want = c.firstSteps[i];
      EXPECT_TRUE(s == want) << c.source << " to " << c.size << ", step " << c.at + i << ": "
                             << s.first << "," << s.second << "," << s.weight;
    }
  }
  EXPECT_TRUE(SharpScale(320, 0).empty());
  EXPECT_TRUE(SharpScale(0, 10).empty());
}

TEST(SharpScale, EveryPixelKeepsItsWidthAndOnlySeamsMix) {
  for (const int source : {320, 200}) {
    for (int size = source; size <= 4000; size += 13) {
      const std::vector<ScaleStep> steps = SharpScale(source, size);
      ASSERT_EQ(steps.size(), static_cast<std::size_t>(size));
      std::vector<int> pure(static_cast<std::size_t>(source), 0);
      int mixed = 0;
      for (std::size_t i = 0; i < steps.size(); ++i) {
        const ScaleStep& s = steps[i];
        ASSERT_LT(s.first, source);
        ASSERT_LE(s.weight, 255);
        if (i > 0) {
          ASSERT_GE(s.first, steps[i - 1].first) << size;
        }
        if (s.weight == 0) {
          ASSERT_EQ(s.second, s.first);
          ++pure[s.first];
        } else {
          // A seam: two neighbours, and the next step is past it.
          ASSERT_EQ(s.second, s.first + 1) << size;
          ++mixed;
          if (i + 1 < steps.size()) {
            ASSERT_GE(steps[i + 1].first, s.second) << size;
          }
        }
      }
      // At most one mixed line a seam, and every pixel as wide as the
      // others to within that line.
      ASSERT_LE(mixed, source - 1) << size;
      const auto [least, most] = std::minmax_element(pure.begin(), pure.end());
      ASSERT_LE(*most - *least, 2) << source << " to " << size;
      ASSERT_GE(*least, size / source - 1) << source << " to " << size;
      EXPECT_EQ(steps.front().first, 0);
      EXPECT_EQ(steps.back().first, source - 1);
    }
  }
}

}  // namespace
}  // namespace pc
