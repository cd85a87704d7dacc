// The 320 x 200 screen of graphics mode 0: one palette index a pixel, and the
// 256-entry palette that the driver sets when the mode opens.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace pc {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

using Palette = std::array<Rgb, 256>;

struct Screen {
  static constexpr int kWidth = 320;
  static constexpr int kHeight = 200;
  std::array<std::uint8_t, kWidth * kHeight> pixels{};
  Palette palette{};

  // The place of pixel (x, y), which lies on the screen, in `pixels`.
  static constexpr std::size_t IndexOf(int x, int y) {
    return static_cast<std::size_t>(y * kWidth + x);
  }
  std::uint8_t At(int x, int y) const { return pixels[IndexOf(x, y)]; }
  std::uint8_t& At(int x, int y) { return pixels[IndexOf(x, y)]; }
};

}  // namespace pc
