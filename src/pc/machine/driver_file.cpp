// The driver file SVGA256.BGI: its byte layout, the builder that writes it
// and the parser that checks every byte of it before InitGraph trusts it.
//
// Layout (all numbers little-endian; offsets for the file as built):
//
//   offset size  field
//   0      8     signature: 'E' 'G' 'G' 'D' 'R' 'V' 0x0D 0x1A
//                (the CR shows a text-mode copy that mangled line ends, the
//                0x1A stops a DOS TYPE of the file)
//   8      2     format version, 1
//   10     1     length N of the driver name, 1 to 8
//   11     N     driver name: capital letters and digits ("SVGA256")
//   ..     1     number M of modes, 1 to 16
//   ..     M x   mode record:
//                  2  width in pixels, 1 to 4096
//                  2  height in pixels, 1 to 4096
//                  2  number of colours, 2 to 256
//                  1  length L of the mode's name, 1 to 32
//                  L  mode name: printable ASCII ("320 x 200 x 256")
//   ..     768   palette: 256 entries of red, green, blue as 6-bit DAC
//                values 0 to 63 (the VGA DAC's own width); the parser widens
//                each to 8 bits as (v * 255 + 31) / 63, so 21 -> 85,
//                42 -> 170 and 63 -> 255
//   ..     4     CRC-32 (the common reflected polynomial 0xEDB88320, start
//                and final xor 0xFFFFFFFF) of every byte before it
//
// The file ends right after the CRC; a byte more is a flaw.  Mode 0 must be
// 320 x 200 with 256 colours, the one mode the library drives.
#include "pc/machine/driver_file.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

namespace pc {
namespace {

constexpr std::array<std::uint8_t, 8> kSignature = {'E', 'G', 'G', 'D', 'R', 'V', 0x0D, 0x1A};
constexpr std::uint16_t kVersion = 1;
constexpr std::size_t kMaxDriverName = 8;
constexpr std::size_t kMaxModes = 16;
constexpr std::size_t kMaxModeName = 32;
constexpr std::uint16_t kMaxSide = 4096;
constexpr std::uint8_t kMaxDac = 63;

constexpr std::string_view kDriverName = "SVGA256";
constexpr std::string_view kMode0Name = "320 x 200 x 256";

// The CRC-32 table, made once at compile time.
constexpr std::array<std::uint32_t, 256> MakeCrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}
constexpr std::array<std::uint32_t, 256> kCrcTable = MakeCrcTable();

// A 6-bit DAC value widened to the 8 bits of an Rgb, rounded to nearest.
constexpr std::uint8_t Widen(std::uint8_t dac) {
  return static_cast<std::uint8_t>((dac * 255 + 31) / 63);
}

// x * num / den rounded to nearest, for the small non-negative values of the
// palette rules.
constexpr int RoundedRatio(int x, int num, int den) { return (x * num * 2 + den) / (2 * den); }

struct Dac {
  std::uint8_t r = 0, g = 0, b = 0;
};

// The default palette in DAC values.
//   0-15   the text-mode colours: bit 0 blue, bit 1 green, bit 2 red, each
//          worth 42, and bit 3 (bright) adding 21 to all three; colour 6 is
//          brown rather than dark yellow, its green halved to 21.
//   16-31  a grey ramp, evenly from black to full white.
//   32-247 nine colour wheels of 24 hues: three intensities (channel peaks
//          63, 28 and 16), each at three saturations (the lowest channel at
//          0, 1/2 and 5/7 of the peak).  Each wheel starts at blue and runs
//          round the colour hexagon blue, magenta, red, yellow, green, cyan,
//          four hues to an edge, one channel moving in even steps between
//          the wheel's floor and peak along each edge.
//   248-255 black.
std::array<Dac, 256> DefaultDac() {
  std::array<Dac, 256> dac{};
  for (std::size_t i = 0; i < 16; ++i) {
    const int bright = (i & 8) ? 21 : 0;
    Dac& d = dac[i];
    d.r = static_cast<std::uint8_t>(((i & 4) ? 42 : 0) + bright);
    d.g = static_cast<std::uint8_t>(((i & 2) ? 42 : 0) + bright);
    d.b = static_cast<std::uint8_t>(((i & 1) ? 42 : 0) + bright);
  }
  dac[6].g = 21;

  for (int k = 0; k < 16; ++k) {
    const auto v = static_cast<std::uint8_t>(RoundedRatio(kMaxDac, k, 15));
    dac[static_cast<std::size_t>(16 + k)] = {v, v, v};
  }

  constexpr std::array<int, 3> kPeaks = {63, 28, 16};
  struct Fraction {
    int num, den;
  };
  constexpr std::array<Fraction, 3> kFloors = {{{0, 1}, {1, 2}, {5, 7}}};
  std::size_t index = 32;
  for (const int peak : kPeaks) {
    for (const Fraction floor : kFloors) {
      const int low = RoundedRatio(peak, floor.num, floor.den);
      // level(0) is the floor, level(4) the peak.
      auto level = [&](int step) {
        return static_cast<std::uint8_t>(low + RoundedRatio(peak - low, step, 4));
      };
      for (int hue = 0; hue < 24; ++hue) {
        const int edge = hue / 4;
        const int step = hue % 4;
        const std::uint8_t up = level(step), down = level(4 - step);
        const std::uint8_t hi = level(4), lo = level(0);
        Dac d;
        switch (edge) {
          case 0: d = {up, lo, hi}; break;     // blue to magenta: red rises
          case 1: d = {hi, lo, down}; break;   // magenta to red: blue falls
          case 2: d = {hi, up, lo}; break;     // red to yellow: green rises
          case 3: d = {down, hi, lo}; break;   // yellow to green: red falls
          case 4: d = {lo, hi, up}; break;     // green to cyan: blue rises
          default: d = {lo, down, hi}; break;  // cyan to blue: green falls
        }
        dac[index++] = d;
      }
    }
  }
  // 248-255 stay black.
  return dac;
}

void Put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void PutName(std::vector<std::uint8_t>& out, std::string_view name) {
  out.push_back(static_cast<std::uint8_t>(name.size()));
  out.insert(out.end(), name.begin(), name.end());
}

// Reads fields front to back; every read checks the bytes left first, so no
// length in the file can make it read past the end.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::size_t Left() const { return bytes_.size() - pos_; }

  bool Byte(std::uint8_t& v) {
    if (Left() < 1) return false;
    v = bytes_[pos_++];
    return true;
  }

  bool U16(std::uint16_t& v) {
    if (Left() < 2) return false;
    v = static_cast<std::uint16_t>(bytes_[pos_] | (bytes_[pos_ + 1] << 8));
    pos_ += 2;
    return true;
  }

  bool U32(std::uint32_t& v) {
    if (Left() < 4) return false;
    v = 0;
    for (std::size_t i = 0; i < 4; ++i)
      v |= static_cast<std::uint32_t>(bytes_[pos_ + i]) << (8 * i);
    pos_ += 4;
    return true;
  }

  bool Bytes(std::size_t n, std::span<const std::uint8_t>& out) {
    if (Left() < n) return false;
    out = bytes_.subspan(pos_, n);
    pos_ += n;
    return true;
  }

  // A length byte and that many characters, each accepted by `ok`.
  template <typename Ok>
  bool Name(std::size_t max, Ok ok, std::string& out) {
    std::uint8_t n = 0;
    std::span<const std::uint8_t> chars;
    if (!Byte(n) || n == 0 || n > max || !Bytes(n, chars)) return false;
    for (const std::uint8_t c : chars) {
      if (!ok(c)) return false;
    }
    out.assign(chars.begin(), chars.end());
    return true;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

bool IsDriverNameChar(std::uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
bool IsPrintable(std::uint8_t c) { return c >= 0x20 && c <= 0x7E; }

}  // namespace

std::uint32_t Crc32(std::span<const std::uint8_t> bytes) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (const std::uint8_t b : bytes) c = kCrcTable[(c ^ b) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

Palette DefaultPalette() {
  const std::array<Dac, 256> dac = DefaultDac();
  Palette palette{};
  for (std::size_t i = 0; i < palette.size(); ++i) {
    palette[i] = {Widen(dac[i].r), Widen(dac[i].g), Widen(dac[i].b)};
  }
  return palette;
}

std::vector<std::uint8_t> BuildDriverFile() {
  std::vector<std::uint8_t> out(kSignature.begin(), kSignature.end());
  Put16(out, kVersion);
  PutName(out, kDriverName);
  out.push_back(1);  // one mode
  Put16(out, 320);
  Put16(out, 200);
  Put16(out, 256);
  PutName(out, kMode0Name);
  for (const Dac& d : DefaultDac()) {
    out.push_back(d.r);
    out.push_back(d.g);
    out.push_back(d.b);
  }
  Put32(out, Crc32(out));
  return out;
}

std::optional<DriverInfo> ParseDriverFile(std::span<const std::uint8_t> bytes) {
  // The checksum first: it covers everything, so a damaged file is turned
  // away before any field of it is believed.
  if (bytes.size() < kSignature.size() + 4) return std::nullopt;
  const std::span<const std::uint8_t> body = bytes.first(bytes.size() - 4);
  std::uint32_t stored = 0;
  {
    Reader tail(bytes.last(4));
    tail.U32(stored);
  }
  if (Crc32(body) != stored) return std::nullopt;

  Reader in(body);
  std::span<const std::uint8_t> signature;
  if (!in.Bytes(kSignature.size(), signature) ||
      !std::equal(signature.begin(), signature.end(), kSignature.begin())) {
    return std::nullopt;
  }
  std::uint16_t version = 0;
  if (!in.U16(version) || version != kVersion) return std::nullopt;

  DriverInfo info;
  if (!in.Name(kMaxDriverName, IsDriverNameChar, info.name)) return std::nullopt;

  std::uint8_t modeCount = 0;
  if (!in.Byte(modeCount) || modeCount == 0 || modeCount > kMaxModes) return std::nullopt;
  for (int i = 0; i < modeCount; ++i) {
    DriverMode mode;
    if (!in.U16(mode.width) || !in.U16(mode.height) || !in.U16(mode.colours)) {
      return std::nullopt;
    }
    if (mode.width == 0 || mode.width > kMaxSide || mode.height == 0 || mode.height > kMaxSide ||
        mode.colours < 2 || mode.colours > 256) {
      return std::nullopt;
    }
    if (!in.Name(kMaxModeName, IsPrintable, mode.name)) return std::nullopt;
    info.modes.push_back(std::move(mode));
  }
  const DriverMode& first = info.modes.front();
  if (first.width != 320 || first.height != 200 || first.colours != 256) return std::nullopt;

  for (Rgb& entry : info.palette) {
    std::uint8_t r = 0, g = 0, b = 0;
    if (!in.Byte(r) || !in.Byte(g) || !in.Byte(b)) return std::nullopt;
    if (r > kMaxDac || g > kMaxDac || b > kMaxDac) return std::nullopt;
    entry = {Widen(r), Widen(g), Widen(b)};
  }
  // The checksum must follow the palette at once.
  if (in.Left() != 0) return std::nullopt;
  return info;
}

}  // namespace pc
