// Saving a screen of the emulated PC as a PNG: for looking at a failed
// test, and for the preview pictures.
#pragma once

#include <string>

#include "pc/machine/screen.h"

namespace pc {

// Writes the screen, in its palette's colours, to `path`; each pixel
// becomes `sx` x `sy` pixels of the picture (5 x 6 shows the 4:3 picture of
// a monitor of the time).  False on failure.
bool SaveScreenPng(const pc::Screen& screen, const std::string& path, int sx = 1, int sy = 1);

}  // namespace pc
