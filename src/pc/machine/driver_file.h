// The driver file SVGA256.BGI that InitGraph loads: its format is ours (see
// the format description in driver_file.cpp), checked whole before use.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "pc/machine/screen.h"

namespace pc {

struct DriverMode {
  std::uint16_t width = 0, height = 0, colours = 0;
  std::string name;
};

struct DriverInfo {
  std::string name;  // "SVGA256"
  std::vector<DriverMode> modes;
  Palette palette{};  // the palette every mode starts with
};

// Parses and checks a driver file.  Any flaw (wrong signature, truncated,
// bad checksum, no mode 0 of 320 x 200 with 256 colours) gives nothing.
std::optional<DriverInfo> ParseDriverFile(std::span<const std::uint8_t> bytes);

// The CRC-32 (polynomial EDB88320h) that seals a driver file.
std::uint32_t Crc32(std::span<const std::uint8_t> bytes);

// The bytes of our driver file, as data/SVGA256.BGI holds them.
std::vector<std::uint8_t> BuildDriverFile();

// The standard palette of the 256-colour mode: 0 to 15 the sixteen colours
// of the PC's colour text modes, then a grey ramp, colour wheels and black.
Palette DefaultPalette();

}  // namespace pc
