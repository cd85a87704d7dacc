// Tests of the default 8 x 8 font: every printable character drawn, nothing
// else, no two glyphs alike, and the figures of the score and the clock
// keeping the blank edge that spaces them apart at size 2.
#include "pc/machine/font8x8.h"

#include <gtest/gtest.h>

#include <string_view>

namespace pc {
namespace {

bool IsBlank(const Glyph& g) {
  for (const std::uint8_t row : g) {
    if (row != 0) return false;
  }
  return true;
}

TEST(Font8x8, PrintableCharactersAreDrawnAndTheRestBlank) {
  EXPECT_TRUE(IsBlank(kFont8x8[' '])) << "space";
  for (std::size_t c = 33; c <= 126; ++c) {
    EXPECT_FALSE(IsBlank(kFont8x8[c])) << "character " << c << " '" << static_cast<char>(c) << "'";
  }
  for (std::size_t c = 0; c < 32; ++c) EXPECT_TRUE(IsBlank(kFont8x8[c])) << "character " << c;
  EXPECT_TRUE(IsBlank(kFont8x8[127])) << "character 127";
}

TEST(Font8x8, NoTwoPrintableGlyphsAreAlike) {
  // Figures and ':' above all: the score and the clock are made of them.
  for (std::size_t a = 33; a <= 126; ++a) {
    for (std::size_t b = 33; b < a; ++b) {
      EXPECT_NE(kFont8x8[a], kFont8x8[b])
          << "'" << static_cast<char>(b) << "' and '" << static_cast<char>(a) << "'";
    }
  }
}

TEST(Font8x8, FiguresAndColonLeaveTheRightColumnAndBottomRowBlank) {
  // At size 2 the glyphs of "12:34" stand side by side with no gap of their
  // own; the blank right column keeps neighbours from touching, the blank
  // bottom row keeps the figures off whatever is drawn under the line.
  for (const char c : std::string_view("0123456789:")) {
    const Glyph& g = kFont8x8[static_cast<unsigned char>(c)];
    for (std::size_t row = 0; row < 8; ++row) {
      EXPECT_EQ(g[row] & 0x01, 0) << "'" << c << "' row " << row << " touches the right edge";
    }
    EXPECT_EQ(g[7], 0) << "'" << c << "' reaches the bottom row";
  }
}

}  // namespace
}  // namespace pc
