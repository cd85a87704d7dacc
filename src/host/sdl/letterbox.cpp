// Letterbox and sharp-scale arithmetic for the window.
#include "host/sdl/letterbox.h"

#include <algorithm>
#include <cstdint>

namespace pc {

PixelRect LetterboxRect(int width, int height) {
  if (width <= 0 || height <= 0) return {};
  const std::int64_t w = width, h = height;
  std::int64_t rw, rh;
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

std::vector<ScaleStep> SharpScale(int source, int size) {
  std::vector<ScaleStep> steps;
  if (source <= 0 || size <= 0) return steps;
  steps.reserve(static_cast<std::size_t>(size));
  const std::int64_t factor = std::max<std::int64_t>(1, (std::int64_t{size} + source - 1) / source);
  const std::int64_t blown = source * factor;  // pixels of the blown-up line
  for (std::int64_t i = 0; i < size; ++i) {
    // Output pixel i's centre on the blown-up line: u = (i + 1/2) * blown /
    // size - 1/2, kept as the fraction num / (2 size).
    const std::int64_t num = (2 * i + 1) * blown - size;
    const std::int64_t den = 2 * std::int64_t{size};
    std::int64_t u = num >= 0 ? num / den : -1;
    std::int64_t rest = num - u * den;  // 0 <= rest < den
    if (u < 0) {
      u = 0;
      rest = 0;
    }
    std::int64_t next = u + 1;
    if (next >= blown) {
      next = blown - 1;
      rest = 0;
    }
    ScaleStep s;
    s.first = static_cast<std::uint16_t>(u / factor);
    s.second = static_cast<std::uint16_t>(next / factor);
    if (s.second != s.first) {
      s.weight = static_cast<std::uint16_t>((rest * 256 + den / 2) / den);
      if (s.weight == 0) s.second = s.first;
      if (s.weight == 256) {
        s.first = s.second;
        s.weight = 0;
      }
    } else {
      s.second = s.first;
    }
    steps.push_back(s);
  }
  return steps;
}

}  // namespace pc
