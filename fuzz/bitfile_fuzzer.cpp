// Fuzz target: DrawBitFile on arbitrary bytes at an arbitrary position.  The
// input's first two bytes are x and the next two y (signed 16-bit, low byte
// first); the rest is the picture file.  The screen must come out exactly as
// the file format says (the model of tests/support/bit_model.h), the
// program must end normally with nothing written, the file must be closed,
// and nothing may be read or written out of bounds.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bitfile/bitfile.h"
#include "host/headless/headless_face.h"
#include "memory_files.h"
#include "pc/machine/driver_file.h"
#include "support/bit_model.h"

#include <graph.h>

namespace {

std::int16_t drawX = 0, drawY = 0;

void DrawOnField() {
  std::int16_t driver = InstallUserDriver("svga256", nullptr);
  std::int16_t mode = 0;
  InitGraph(driver, mode, "");
  SetFillStyle(SolidFill, 7);
  Bar(0, 0, 319, 199);
  DrawBitFile(drawX, drawY, "pic.bit");
}

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "bitfile fuzzer: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  drawX = static_cast<std::int16_t>(data[0] | (data[1] << 8));
  drawY = static_cast<std::int16_t>(data[2] | (data[3] << 8));
  const std::span<const std::uint8_t> picture(data + 4, size - 4);

  static const std::vector<std::uint8_t> driverFile = pc::BuildDriverFile();
  fuzzing::MemoryFiles files;
  files.Add("SVGA256.BGI", driverFile);
  files.Add("pic.bit", picture);
  pc::HeadlessMachine m;
  m.face.UseFiles(files);
  const int code = m.Run(DrawOnField);
  if (code != 0) Fail("the drawing did not end normally");
  if (!m.face.Text().empty()) Fail("the drawing wrote text");
  if (files.OpenCount() != 0) Fail("the picture file was left open");

  pc::Screen expected;
  expected.pixels.fill(7);
  testing_support::ModelDrawBitFile(expected, drawX, drawY, picture);
  if (m.machine.Graphics().screen().pixels != expected.pixels)
    Fail("the screen differs from the format");
  return 0;
}
