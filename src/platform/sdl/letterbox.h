// Where the 320 x 200 screen goes in the window: shown at 4:3 as on a
// monitor of the time (each pixel 1.2 times as high as wide), as large as
// the window allows and centred, with black bars on the rest.  Sharp
// pixels come from an integer nearest-neighbour prescale that is then
// scaled smoothly to the final rectangle.
#pragma once

namespace pc {

struct PixelRect {
  int x = 0, y = 0, w = 0, h = 0;
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The largest 4:3 rectangle centred in an output of `width` x `height`
// pixels (empty for an empty output).
PixelRect LetterboxRect(int width, int height);

struct Prescale {
  int x = 1, y = 1;
  friend bool operator==(const Prescale&, const Prescale&) = default;
};

// Whole factors by which to blow up the 320 x 200 screen with nearest
// neighbours before the smooth scale to `target`: the smallest that reach
// the target's size (so the smooth scale only shrinks, by less than one
// screen pixel), at least 1, and within the largest texture.
Prescale PrescaleFor(const PixelRect& target, int maxTextureWidth, int maxTextureHeight);

}  // namespace pc
