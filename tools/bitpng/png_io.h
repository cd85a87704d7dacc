// PNG files for the bitpng converter: reading a picture that uses only the
// sixteen standard colours and full transparency, and writing one.
#pragma once

#include <string>
#include <variant>

#include "bitfile.h"

namespace bitpng {

// Reads a PNG of any kind libpng reads (indexed, grey, RGB, with or without
// alpha, 8 or 16 bits) into cells.  A fully transparent pixel is an untouched
// cell; a fully opaque pixel must be exactly one of the sixteen standard
// colours.  Anything else gives an error that names the first such pixel, in
// reading order, and its colour.
std::variant<Picture, std::string> LoadPng(const std::string& path);

// Encodes a picture as an 8-bit indexed PNG: entries 0 to 15 are the standard
// colours and entry 16 is fully transparent, for the untouched cells.
std::variant<std::vector<std::uint8_t>, std::string> EncodePng(const Picture& picture);

}  // namespace bitpng
