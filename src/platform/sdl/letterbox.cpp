// Letterbox and prescale arithmetic for the window.
#include "platform/sdl/letterbox.h"

#include <algorithm>
#include <cstdint>

#include "platform/machine/screen.h"

namespace pc {

// Fits a 4:3 rectangle into the output and picks whole enlargement factors for it, all in integer
// arithmetic.
PixelRect LetterboxRect(int width, int height) {
  if (width <= 0 || height <= 0) return {};
  const std::int64_t w = width, h = height;
  std::int64_t rw, rh;
  // For 1920 x 1080, 5760 >= 4320: the height stays 1080, the width becomes 1440 and x is 240.
  if (w * 3 >= h * 4) {
    // Wider than 4:3: full height, bars left and right.
    rh = h;
    rw = std::min(w, (h * 8 + 3) / 6);  // 4h/3, rounded
  } else {
    rw = w;
    rh = std::min(h, (w * 6 + 4) / 8);  // 3w/4, rounded
  }
  rw = std::max<std::int64_t>(rw, 1);
  rh = std::max<std::int64_t>(rh, 1);
  return {static_cast<int>((w - rw) / 2), static_cast<int>((h - rh) / 2), static_cast<int>(rw),
          static_cast<int>(rh)};
}

Prescale PrescaleFor(const PixelRect& target, int maxTextureWidth, int maxTextureHeight) {
  auto factor = [](int size, int source, int maxTexture) {
    // Rounds up: 1440 / 320 gives 5.
    const int reach = (std::max(size, 1) + source - 1) / source;
    // The inner max keeps the upper bound at least 1, as std::clamp needs.
    return std::clamp(reach, 1, std::max(1, maxTexture / source));
  };
  return {factor(target.w, Screen::kWidth, maxTextureWidth),
          factor(target.h, Screen::kHeight, maxTextureHeight)};
}

}  // namespace pc
