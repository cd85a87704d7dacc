// Where the 320 x 200 screen goes in the window, and how it is scaled
// there: shown at 4:3 as on a monitor of the time (each pixel 1.2 times as
// high as wide), as large as the window allows and centred, with black bars
// on the rest.  Sharp pixels at any size: the screen is as if blown up by
// whole factors with nearest neighbours and then scaled smoothly to the
// final rectangle, so only the one output line on the seam between two
// screen pixels mixes them.
#pragma once

#include <cstdint>
#include <vector>

namespace pc {

struct PixelRect {
  int x = 0, y = 0, w = 0, h = 0;
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The largest 4:3 rectangle centred in an output of `width` x `height`
// pixels (empty for an empty output).
PixelRect LetterboxRect(int width, int height);

// What one output column (or row) of the picture shows: screen pixel
// `first`, mixed with `second` by `weight` / 256 (0: `first` alone).
struct ScaleStep {
  std::uint16_t first = 0, second = 0;
  std::uint16_t weight = 0;  // 0 to 256
  friend bool operator==(const ScaleStep&, const ScaleStep&) = default;
};

// The sharp scale of `source` screen pixels to `size` output pixels, one
// step an output pixel: a blow-up by the smallest whole factor that reaches
// `size`, then a linear scale (pixel centres on pixel centres) down to it.
std::vector<ScaleStep> SharpScale(int source, int size);

}  // namespace pc
