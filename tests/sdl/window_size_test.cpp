// The first window's size on displays of every size: 960 x 720 where that
// fits with room for a frame, else the largest 4:3 that does.
#include <gtest/gtest.h>

#include "host/sdl/sdl_window.h"

namespace pc {
namespace {

TEST(FirstWindowSize, FitsTheDisplayAt4To3) {
  struct Case {
    int w, h;  // the display's usable area
    int wantW, wantH;
  };
  const Case cases[] = {
      {1920, 1080, 960, 720},                         // room to spare
      {1280, 1024, 960, 720}, {1067, 800, 960, 720},  // 960 x 720 just fits in nine tenths
      {1024, 768, 922, 692},                          // too tall for 720 with a frame
      {800, 600, 720, 540},   {640, 480, 576, 432},  {320, 200, 240, 180},  // the PC's own screen
      {2560, 600, 720, 540},  // a wide, low display: its height decides
      {600, 2000, 540, 405},  // a tall, narrow one: its width decides
  };
  for (const Case& c : cases) {
    const PixelRect size = FirstWindowSize({0, 0, c.w, c.h});
    EXPECT_EQ(size.w, c.wantW) << c.w << " x " << c.h;
    EXPECT_EQ(size.h, c.wantH) << c.w << " x " << c.h;
    EXPECT_LE(size.w, c.w);
    EXPECT_LE(size.h, c.h);
  }
}

TEST(FirstWindowSize, NoUsableAreaGivesTheDefault) {
  for (const PixelRect usable : {PixelRect{0, 0, 0, 0}, PixelRect{0, 0, -5, 300}}) {
    EXPECT_EQ(FirstWindowSize(usable), (PixelRect{0, 0, 960, 720}));
  }
}

}  // namespace
}  // namespace pc
