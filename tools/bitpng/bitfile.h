// Bit files (the game's text pictures) in memory: reading them exactly the way
// the game's plotter does, and writing a picture as a bit file that draws
// exactly that picture.  Shared by the bitpng converter, the art tests and
// the tests' model of what the plotter draws (tests/support/bit_model.h).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace bitpng {

// A cell value: 0..15 is one of the sixteen standard colours, kClear a cell
// that leaves the screen as it was.
constexpr int kClear = -1;

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The sixteen standard PC colours in their usual order (0 black .. 15 white).
// The VGA DAC levels 0, 21, 42 and 63 scale to 8 bits as v * 255 / 63, which
// gives exactly 0x00, 0x55, 0xAA and 0xFF.
const std::array<Rgb, 16>& StandardColours();

// The index 0..15 of an exact standard colour, or nothing.
std::optional<int> ColourIndex(Rgb rgb);

// A rectangular picture of cells, row by row from the top left.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<int> cells;  // width * height values, each kClear or 0..15

  Picture() = default;
  Picture(int w, int h) : width(w), height(h), cells(static_cast<std::size_t>(w * h), kClear) {}
  // The place of cell (x, y), which lies in the picture, in `cells`.
  std::size_t IndexOf(int x, int y) const { return static_cast<std::size_t>(y * width + x); }
  int At(int x, int y) const { return cells[IndexOf(x, y)]; }
  void Set(int x, int y, int v) { cells[IndexOf(x, y)] = v; }
  friend bool operator==(const Picture&, const Picture&) = default;
};

// One coloured cell of a bit file, relative to the place it is drawn at.
struct Painted {
  int x = 0, y = 0, colour = 0;
};

// What a bit file draws, in the order the game plots it.
struct Drawing {
  std::vector<Painted> painted;
  // The size the file's own cells span: every cell counts except the
  // line-break bytes 10 and 13, which are cells too but only serve the
  // text layout.  0 x 0 for a file without such cells.
  int width = 0;
  int height = 0;
};

// Reads bit-file bytes as the game does: 0-9 and A-F colour a cell, X ends
// the row, Z ends the picture, a byte 26 ends it too except as the very first
// byte, and every other byte (line breaks included) is a cell left untouched.
Drawing ReadBitBytes(std::span<const std::uint8_t> bytes);

// The box of painted cells: x1, y1, x2, y2 inclusive, or nothing if no cell
// is coloured.
struct Extent {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
std::optional<Extent> PaintedExtent(const Drawing& drawing);

// Lays a drawing into a width x height picture, later cells over earlier
// ones.  A coloured cell outside the picture gives nothing and, if `outside`
// is given, the first such cell in it.
std::optional<Picture> Render(const Drawing& drawing, int width, int height,
                              Painted* outside = nullptr);

// The bit-file text of a picture.  Row 0 is the first text line; every later
// line starts with the "X" that ends the row above, so each line break lands
// as an untouched cell just past the right end of the row before it, where it
// changes nothing.  Untouched cells are ".", and the file ends with "Z" and a
// line break (nothing after the "Z" is read).
std::string WriteBitText(const Picture& picture);

// Whole-file helpers.  ReadFile gives nothing when the file cannot be read.
std::optional<std::vector<std::uint8_t>> ReadFile(const std::string& path);

// Writes `bytes` to a temporary file beside `path` and renames it over
// `path`, so `path` is either left as it was or replaced whole.  On failure
// the temporary file is removed and `error` says why.
bool WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes,
                         std::string& error);

}  // namespace bitpng
