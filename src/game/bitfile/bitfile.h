// Bit files: pictures stored as text, one character a pixel cell, plotted
// straight from the file while it is read.
#pragma once

#include <cstdint>
#include <string_view>

// Plots the bit file `name` with its top left corner at (x, y).  An empty
// name draws nothing.  A file that cannot be opened or read stops the
// program through the run-time's error stop.
void DrawBitFile(std::int16_t x, std::int16_t y, std::string_view name);
