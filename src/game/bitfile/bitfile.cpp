// The bit file plotter.  Each byte of the file is one cell: "0"-"9" and
// "A"-"F" paint colours 0-15, "X" ends the row, "Z" (or a byte 26 after the
// first) ends the picture, and every other byte leaves its pixel as it was.
#include "bitfile.h"

#include <graph.h>
#include <system.h>

void DrawBitFile(std::int16_t x, std::int16_t y, std::string_view name) {
  TextFile bitFile;
  Assign(bitFile, name);
  IOCheck();
  // An empty name would open the standard input: draw nothing instead.
  if (name.empty()) return;
  Reset(bitFile);
  IOCheck();
  std::int16_t column = x;
  std::int16_t row = y;
  for (;;) {
    const char c = Read(bitFile);
    IOCheck();
    if (c >= '0' && c <= '9') {
      PutPixel(column, row, static_cast<std::uint16_t>(c - '0'));
    } else if (c >= 'A' && c <= 'F') {
      PutPixel(column, row, static_cast<std::uint16_t>(c - 'A' + 10));
    }
    column = static_cast<std::int16_t>(column + 1);
    if (c == 'Z') break;
    if (c == 'X') {
      column = x;
      row = static_cast<std::int16_t>(row + 1);
    }
    // The end-of-file test also stops before a byte 26, so a 26 ends the
    // picture everywhere but as the file's very first byte.
    const bool atEnd = Eof(bitFile);
    IOCheck();
    if (atEnd) break;
  }
  Close(bitFile);
  IOCheck();
}
