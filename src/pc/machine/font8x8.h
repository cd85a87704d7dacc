// The graphics library's default 8 x 8 bitmap font: one byte a row, the
// leftmost pixel in the top bit, for the characters 0 to 127 (32 to 126 are
// the printable ASCII characters; the rest are blank).
#pragma once

#include <array>
#include <cstdint>

namespace pc {

using Glyph = std::array<std::uint8_t, 8>;
extern const std::array<Glyph, 128> kFont8x8;

}  // namespace pc
