// Saving a screen of the emulated PC as a PNG: the player's screenshots,
// looking at a failed test, and the preview pictures.
#pragma once

#include <cstdint>
#include <string>

#include "pc/machine/screen.h"

namespace pc {

// Writes the screen, in its palette's colours, to `path`; each pixel
// becomes `sx` x `sy` pixels of the picture (5 x 6 shows the 4:3 picture of
// a monitor of the time).  False on failure.
bool SaveScreenPng(const pc::Screen& screen, const std::string& path, int sx = 1, int sy = 1);

// Writes a picture of `width` x `height` pixels, three bytes (red, green,
// blue) a pixel, row after row, to `path`.  False on failure.
bool SaveRgbPng(const std::uint8_t* rgb, int width, int height, const std::string& path);

}  // namespace pc
