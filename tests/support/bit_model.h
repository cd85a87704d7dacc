// What a bit file draws, from the file format alone: the cells that the
// converter's reader (tools/bitpng, written apart from the game's plotter)
// finds in the bytes, each at its column and row from the picture's corner
// counted in signed 16 bits as the plotter counts them, and only those on
// the 320 x 200 screen seen.  The tests and the fuzzer hold the plotter to
// it.
#pragma once

#include <cstdint>
#include <span>

#include "bitfile.h"
#include "pc/machine/screen.h"

namespace testing_support {

// Draws `bytes` at (x, y) onto `screen`, as DrawBitFile must.
inline void ModelDrawBitFile(pc::Screen& screen, std::int16_t x, std::int16_t y,
                             std::span<const std::uint8_t> bytes) {
  for (const bitpng::Painted& p : bitpng::ReadBitBytes(bytes).painted) {
    const auto column = static_cast<std::int16_t>(x + p.x);
    const auto row = static_cast<std::int16_t>(y + p.y);
    if (column >= 0 && column < pc::Screen::kWidth && row >= 0 && row < pc::Screen::kHeight) {
      screen.At(column, row) = static_cast<std::uint8_t>(p.colour);
    }
  }
}

}  // namespace testing_support
