// bitpng: converts the game's bit-file pictures to PNG and back.
//   bitpng to-bit IN.png OUT.bit
//   bitpng to-png IN.bit OUT.png [--width W --height H]
// Outputs are written to a temporary file and renamed into place, so a failed
// run leaves no output, or the old one untouched.
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "bitfile.h"
#include "png_io.h"

namespace {

// Returns 2 for a wrong command line, so a caller can tell it from the 1 that Fail returns for a
// conversion that went wrong.
int Usage() {
  std::fputs(
      "usage: bitpng to-bit IN.png OUT.bit\n"
      "       bitpng to-png IN.bit OUT.png [--width W --height H]\n",
      stderr);
  return 2;
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "bitpng: %s\n", message.c_str());
  return 1;
}

// Takes the whole text as a decimal number from 1 to 4096 and leaves `out` alone otherwise: "12x"
// stops at the x, an empty text moves `end` nowhere, and a number too big for long comes back as
// the largest long, which the upper bound refuses.
bool ParseSize(const char* text, int& out) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || v < 1 || v > 4096) return false;
  out = static_cast<int>(v);
  return true;
}

int ToBit(const std::string& in, const std::string& out) {
  auto loaded = bitpng::LoadPng(in);
  if (auto* error = std::get_if<std::string>(&loaded)) return Fail(*error);
  const std::string text = bitpng::WriteBitText(std::get<bitpng::Picture>(loaded));
  std::string error;
  if (!bitpng::WriteFileAtomically(
          out, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, error)) {
    return Fail(error);
  }
  return 0;
}

int ToPng(const std::string& in, const std::string& out, int width, int height) {
  const auto bytes = bitpng::ReadFile(in);
  if (!bytes) return Fail(in + ": cannot read");
  const bitpng::Drawing drawing = bitpng::ReadBitBytes(*bytes);
  // Zero means no size was given; main passes both numbers or neither. The drawing's own size
  // covers its coloured cells, so Render can then refuse only a size given by hand.
  if (width == 0) {
    width = drawing.width;
    height = drawing.height;
  }
  // A file with nothing before its "Z", or with line breaks only, spans 0 x 0.
  if (width == 0 || height == 0)
    return Fail(in + ": the picture has no cells; give --width and --height");
  bitpng::Painted outside;
  const auto picture = bitpng::Render(drawing, width, height, &outside);
  if (!picture) {
    std::ostringstream message;
    message << in << ": coloured cell (" << outside.x << ", " << outside.y << ") lies outside "
            << width << " x " << height;
    return Fail(message.str());
  }
  auto encoded = bitpng::EncodePng(*picture);
  if (auto* error = std::get_if<std::string>(&encoded)) return Fail(*error);
  std::string error;
  if (!bitpng::WriteFileAtomically(out, std::get<std::vector<std::uint8_t>>(encoded), error)) {
    return Fail(error);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return Usage();
  if (args.size() == 3 && args[0] == "to-bit") return ToBit(args[1], args[2]);
  if (args[0] == "to-png" && (args.size() == 3 || args.size() == 7)) {
    int width = 0, height = 0;
    if (args.size() == 7) {
      // The options come in pairs at 3 and 5, in either order.
      for (std::size_t i = 3; i < 7; i += 2) {
        int* target = args[i] == "--width" ? &width : args[i] == "--height" ? &height : nullptr;
        if (!target || !ParseSize(args[i + 1].c_str(), *target)) return Usage();
      }
      // "--width 5 --width 6" passes the loop but leaves height 0, so it is caught here.
      if (width == 0 || height == 0) return Usage();
    }
    return ToPng(args[1], args[2], width, height);
  }
  return Usage();
}
