// The graphics library as the game calls it: driver registration, graphics
// mode 0 (320 x 200, 256 colours), text style and colours, bars, pixels,
// bitmap text, closing graphics.
#pragma once

#include <cstdint>
#include <string_view>

inline constexpr std::int16_t DefaultFont = 0;
inline constexpr std::int16_t HorizDir = 0;
inline constexpr std::uint16_t SolidFill = 1;

// A driver's own hardware detection routine; the game gives none.
using DetectRoutine = std::int16_t (*)();

// Registers an installable driver by name; returns its driver number.
std::int16_t InstallUserDriver(std::string_view name, DetectRoutine detect);
// Loads the driver file (the registered name in capitals and ".BGI", from
// `path` or the current folder) and opens the mode.  A failure leaves
// graphics inactive; the next drawing then stops the program.
void InitGraph(std::int16_t& driver, std::int16_t& mode, std::string_view path);
void SetTextStyle(std::int16_t font, std::int16_t direction, std::uint16_t size);
void SetColor(std::uint16_t colour);
void SetFillStyle(std::uint16_t pattern, std::uint16_t colour);
// Fills (x1, y1)-(x2, y2), both corners included, with the fill; clipped.
void Bar(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);
void PutPixel(std::int16_t x, std::int16_t y, std::uint16_t colour);
// Draws the text's glyphs in the drawing colour, the first character's top
// left corner at (x, y); only the glyphs' own pixels are set.
void OutTextXY(std::int16_t x, std::int16_t y, std::string_view text);
// Leaves graphics for the text screen.
void CloseGraph();
