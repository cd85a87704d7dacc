// A model of what a bit file draws, written from the file format alone: a
// cell for every byte up to the end of the picture, colours for "0"-"9" and
// "A"-"F", "X" a row end, "Z" the end, a byte 26 the end unless it is the
// first byte, the last byte still a cell; signed 16-bit column and row;
// only the cells on the 320 x 200 screen are seen.  The tests and the
// fuzzer hold the plotter to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/machine/screen.h"

namespace hardening {

// Draws `bytes` at (x, y) onto `screen`, as DrawBitFile must.
inline void ModelDrawBitFile(pc::Screen& screen, std::int16_t x, std::int16_t y,
                             std::span<const std::uint8_t> bytes) {
  std::int16_t column = x, row = y;
  const std::size_t n = bytes.size();
  // The first byte is always read (a file of none reads as a single 26, a
  // cell that draws nothing); each later byte is read only if the end test
  // before it found neither the file's end nor a 26.
  for (std::size_t i = 0;; ++i) {
    const std::uint8_t c = i < n ? bytes[i] : 26;
    int colour = -1;
    if (c >= '0' && c <= '9') colour = c - '0';
    if (c >= 'A' && c <= 'F') colour = c - 'A' + 10;
    if (colour >= 0 && column >= 0 && column < pc::Screen::kWidth && row >= 0 &&
        row < pc::Screen::kHeight) {
      screen.At(column, row) = static_cast<std::uint8_t>(colour);
    }
    column = static_cast<std::int16_t>(column + 1);
    if (c == 'Z') return;
    if (c == 'X') {
      column = x;
      row = static_cast<std::int16_t>(row + 1);
    }
    if (i + 1 >= n || bytes[i + 1] == 26) return;
  }
}

}  // namespace hardening
