// eggcatch_icon: makes a desktop icon from one of the game's own pictures.
// The bit file is read as the game reads it, cut to its painted cells,
// enlarged by the largest whole factor that fits (nearest neighbour, so each
// cell stays a crisp square) and centred on a transparent square.
//   eggcatch_icon IN.bit SIZE OUT.png
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <variant>
#include <vector>

#include "bitfile.h"
#include "png_io.h"

namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "eggcatch_icon: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: eggcatch_icon IN.bit SIZE OUT.png\n", stderr);
    return 2;
  }
  const std::string in = argv[1];
  const std::string out = argv[3];
  char* end = nullptr;
  const long size = std::strtol(argv[2], &end, 10);
  if (end == argv[2] || *end != '\0' || size < 1 || size > 1024) {
    return Fail(std::string("bad size ") + argv[2]);
  }

  const auto bytes = bitpng::ReadFile(in);
  if (!bytes) return Fail(in + ": cannot read");
  const bitpng::Drawing drawing = bitpng::ReadBitBytes(*bytes);
  const auto extent = bitpng::PaintedExtent(drawing);
  if (!extent) return Fail(in + ": the picture has no coloured cell");

  const int w = extent->x2 - extent->x1 + 1;
  const int h = extent->y2 - extent->y1 + 1;
  const int side = std::max(w, h);
  if (side > size) {
    return Fail(in + ": the picture (" + std::to_string(w) + " x " + std::to_string(h) +
                ") is larger than " + std::to_string(size) + " x " + std::to_string(size));
  }
  const int n = static_cast<int>(size);
  const int factor = n / side;
  const int left = (n - w * factor) / 2;
  const int top = (n - h * factor) / 2;

  bitpng::Picture icon(n, n);
  for (const bitpng::Painted& cell : drawing.painted) {  // later cells over earlier ones
    const int x0 = left + (cell.x - extent->x1) * factor;
    const int y0 = top + (cell.y - extent->y1) * factor;
    for (int dy = 0; dy < factor; ++dy) {
      for (int dx = 0; dx < factor; ++dx) icon.Set(x0 + dx, y0 + dy, cell.colour);
    }
  }

  auto encoded = bitpng::EncodePng(icon);
  if (auto* error = std::get_if<std::string>(&encoded)) return Fail(*error);
  std::string error;
  if (!bitpng::WriteFileAtomically(out, std::get<std::vector<std::uint8_t>>(encoded), error)) {
    return Fail(error);
  }
  return 0;
}
