// The graphics library and its svga256 driver: registration, InitGraph with
// the driver file, the drawing state (colour, fill, text style) and the
// drawing operations on the 320 x 200 screen, all clipped to the screen.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "pc/machine/screen.h"

namespace pc {

class Machine;

class GraphicsDevice {
 public:
  explicit GraphicsDevice(Machine& machine);

  std::int16_t InstallUserDriver(std::string_view name);
  void InitGraph(std::int16_t& driver, std::int16_t& mode, std::string_view path);
  void SetTextStyle(std::int16_t font, std::int16_t direction, std::uint16_t size);
  void SetColor(std::uint16_t colour);
  void SetFillStyle(std::uint16_t pattern, std::uint16_t colour);
  void Bar(int x1, int y1, int x2, int y2);
  void PutPixel(int x, int y, std::uint16_t colour);
  void OutTextXY(int x, int y, std::string_view text);
  void CloseGraph();

  bool Active() const { return active_; }
  // The graphics library's error code of the last InitGraph (0 = ok).
  int GraphResult() const { return result_; }
  const Screen& screen() const { return screen_; }
  // True once after the screen's content has changed.
  bool TakeChanged() {
    const bool c = changed_;
    changed_ = false;
    return c;
  }

  // Error codes of the library, as GraphResult would give them.
  static constexpr int grOk = 0, grNotDetected = -2, grFileNotFound = -3, grInvalidDriver = -4,
                       grInvalidMode = -10;

 private:
  // Stops the program when graphics is not active.
  void RequireActive();
  // One character of OutTextXY, its cell's top left corner at (ox, oy).
  void DrawGlyph(std::uint8_t code, int ox, int oy);
  void Plot(int x, int y, std::uint8_t colour) {
    std::uint8_t& p = screen_.At(x, y);
    if (p != colour) {
      p = colour;
      changed_ = true;
    }
  }

  Machine& machine_;
  // The machine's cost of a pixel, kept at hand for the plotter, which
  // reads it for every pixel a picture has.
  const MachineTime pixelCost_;
  std::string userDriver_;  // the registered driver's name, empty if none
  bool active_ = false;
  int result_ = grOk;
  Screen screen_;
  bool changed_ = false;
  std::uint8_t colour_ = 15;
  std::uint8_t fillColour_ = 15;
  std::uint16_t fillPattern_ = 1;
  std::int16_t font_ = 0, direction_ = 0;
  std::uint16_t charSize_ = 1;
};

}  // namespace pc
