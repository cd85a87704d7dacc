// The graphics library and driver: InitGraph loads and checks SVGA256.BGI,
// then every operation draws on the screen, clipped to 320 x 200, and takes
// the machine time the machine's cost model gives it.
#include "pc/machine/graphics_device.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "pc/machine/driver_file.h"
#include "pc/machine/font8x8.h"
#include "pc/machine/machine.h"

namespace pc {
namespace {

// The number the library gives the first installable driver.
constexpr std::int16_t kFirstUserDriver = 10;
// A driver file is small; anything larger is not one.
constexpr std::size_t kMaxDriverFile = 64 * 1024;

// Reads a whole file through the host's files; false if it cannot be read or
// is larger than `limit`.
bool ReadWholeFile(HostFiles& files, std::string_view name, std::size_t limit,
                   std::vector<std::uint8_t>& out) {
  const int handle = files.Open(name);
  if (handle < 0) return false;
  std::uint8_t block[4096];
  bool ok = true;
  for (;;) {
    const long n = files.Read(handle, block, sizeof block);
    if (n < 0) {
      ok = false;
      break;
    }
    if (n == 0) break;
    if (out.size() + static_cast<std::size_t>(n) > limit) {
      ok = false;
      break;
    }
    out.insert(out.end(), block, block + n);
  }
  files.Close(handle);
  return ok;
}

}  // namespace

GraphicsDevice::GraphicsDevice(Machine& machine)
    : machine_(machine), pixelCost_(machine.Costs().putPixel) {}

std::int16_t GraphicsDevice::InstallUserDriver(std::string_view name) {
  // One installable driver is all this library holds; registering it again
  // gives the same number.
  userDriver_.assign(name.substr(0, 8));
  return kFirstUserDriver;
}

void GraphicsDevice::InitGraph(std::int16_t& driver, std::int16_t& mode, std::string_view path) {
  active_ = false;
  if (userDriver_.empty() || driver != kFirstUserDriver) {
    result_ = grInvalidDriver;
    driver = static_cast<std::int16_t>(result_);
    return;
  }
  std::string file(path);
  if (!file.empty() && file.back() != '/' && file.back() != '\\') file += '/';
  for (const char c : userDriver_) {
    file += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  file += ".BGI";

  std::vector<std::uint8_t> bytes;
  if (!ReadWholeFile(machine_.face().Files(), file, kMaxDriverFile, bytes)) {
    // The library looked for the file in vain.
    machine_.Charge(machine_.Costs().fileOpen);
    result_ = grFileNotFound;
    driver = static_cast<std::int16_t>(result_);
    return;
  }
  const std::optional<DriverInfo> info = ParseDriverFile(bytes);
  std::string registered;
  for (const char c : userDriver_) {
    registered += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  // The file of another driver, renamed, is no use either.
  if (!info || info->name != registered) {
    result_ = grInvalidDriver;
    driver = static_cast<std::int16_t>(result_);
    return;
  }
  const auto m = static_cast<std::size_t>(mode);
  if (mode < 0 || m >= info->modes.size() || info->modes[m].width != Screen::kWidth ||
      info->modes[m].height != Screen::kHeight || info->modes[m].colours != 256) {
    result_ = grInvalidMode;
    driver = static_cast<std::int16_t>(result_);
    return;
  }
  if (!machine_.face().OpenDisplay()) {
    result_ = grNotDetected;
    driver = static_cast<std::int16_t>(result_);
    return;
  }
  active_ = true;
  result_ = grOk;
  screen_.pixels.fill(0);
  screen_.palette = info->palette;
  changed_ = true;
  // The library's defaults for a new mode.
  colour_ = 255;
  fillPattern_ = 1;  // solid
  fillColour_ = 255;
  font_ = 0;
  direction_ = 0;
  charSize_ = 1;
  machine_.Charge(machine_.Costs().initGraph);
}

void GraphicsDevice::RequireActive() {
  if (!active_) machine_.GraphicsNotInitialized();
}

void GraphicsDevice::SetTextStyle(std::int16_t font, std::int16_t direction, std::uint16_t size) {
  RequireActive();
  font_ = font;
  direction_ = direction;
  charSize_ = size == 0 ? 1 : size;
}

void GraphicsDevice::SetColor(std::uint16_t colour) {
  RequireActive();
  colour_ = static_cast<std::uint8_t>(colour);
}

void GraphicsDevice::SetFillStyle(std::uint16_t pattern, std::uint16_t colour) {
  RequireActive();
  fillPattern_ = pattern;
  fillColour_ = static_cast<std::uint8_t>(colour);
}

void GraphicsDevice::Bar(int x1, int y1, int x2, int y2) {
  RequireActive();
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, Screen::kWidth - 1);
  y2 = std::min(y2, Screen::kHeight - 1);
  // The empty fill paints the background colour; every other pattern is
  // painted solid in the fill colour.
  const std::uint8_t c = fillPattern_ == 0 ? 0 : fillColour_;
  // The library's set-up, then the driver fills row after row, each at the
  // cost of its pixels: a refresh that comes round meanwhile shows the bar
  // part filled.
  machine_.Charge(machine_.Costs().barCall);
  const MachineTime row = std::max(0, x2 - x1 + 1) * machine_.Costs().barPixel;
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) Plot(x, y, c);
    machine_.Charge(row);
  }
}

void GraphicsDevice::PutPixel(int x, int y, std::uint16_t colour) {
  RequireActive();
  // A pixel off the screen is clipped away, at the same cost; one test a
  // side, a negative coordinate being a large unsigned one.
  if (static_cast<unsigned>(x) < unsigned{Screen::kWidth} &&
      static_cast<unsigned>(y) < unsigned{Screen::kHeight}) {
    Plot(x, y, static_cast<std::uint8_t>(colour));
  }
  machine_.Charge(pixelCost_);
}

void GraphicsDevice::OutTextXY(int x, int y, std::string_view text) {
  RequireActive();
  // The library's work first, then the driver's glyph by glyph, each shown
  // by the refreshes that come round while it is drawn.
  machine_.Charge(machine_.Costs().textCall);
  const int cell = 8 * charSize_;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Horizontal text runs rightwards; vertical text is turned a quarter
    // left and runs upwards.
    const int offset = static_cast<int>(i) * cell;
    DrawGlyph(static_cast<std::uint8_t>(text[i]), direction_ == 0 ? x + offset : x,
              direction_ == 0 ? y : y - offset);
    machine_.Charge(machine_.Costs().Glyph(charSize_));
  }
}

void GraphicsDevice::DrawGlyph(std::uint8_t code, int ox, int oy) {
  const int s = charSize_;
  const int cell = 8 * s;
  if (code >= kFont8x8.size()) return;
  if (ox >= Screen::kWidth || oy >= Screen::kHeight || ox + cell <= 0 || oy + cell <= 0) return;
  const Glyph& glyph = kFont8x8[code];
  // A character cell wholly on the screen needs no clipping pixel by pixel.
  const bool inside =
      ox >= 0 && oy >= 0 && ox + cell <= Screen::kWidth && oy + cell <= Screen::kHeight;
  for (int row = 0; row < 8; ++row) {
    const std::uint8_t bits = glyph[static_cast<std::size_t>(row)];
    if (bits == 0) continue;
    for (int col = 0; col < 8; ++col) {
      if (!(bits & (0x80 >> col))) continue;
      // The glyph's pixel becomes an s x s block at (bx, by).
      int bx, by;
      if (direction_ == 0) {
        bx = ox + col * s;
        by = oy + row * s;
      } else {
        bx = ox + row * s;
        by = oy + cell - (col + 1) * s;
      }
      for (int py = by; py < by + s; ++py) {
        for (int px = bx; px < bx + s; ++px) {
          if (!inside && (px < 0 || py < 0 || px >= Screen::kWidth || py >= Screen::kHeight)) {
            continue;
          }
          Plot(px, py, colour_);
        }
      }
    }
  }
}

void GraphicsDevice::CloseGraph() {
  if (!active_) return;
  // The last picture, and what the speaker was last driven to (a tune's
  // closing NoSound waits to stand for some microseconds): both go to the
  // face before closing the window, which holds the host for a while.  A
  // silence handed on only after it would come late, and the card would
  // play the last note on for as long as the window took to close.
  machine_.Settle();
  active_ = false;
  machine_.face().CloseDisplay();
  machine_.Charge(machine_.Costs().closeGraph);
}

}  // namespace pc
