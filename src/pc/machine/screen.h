// The 320 x 200 screen of graphics mode 0: one palette index a pixel, the
// 256-entry palette that the driver sets when the mode opens, and the
// display's refresh, at which a VGA shows what the screen holds.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "pc/machine/machine_time.h"

namespace pc {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

using Palette = std::array<Rgb, 256>;

// One refresh of the display in this mode: a VGA's 25.175 MHz dot clock,
// 800 dots a line and 449 lines a frame, 70.086 frames a second.
inline constexpr MachineTime kDisplayRefresh{14'268'123'138};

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
