// Fuzz target: ParseDriverFile, and InitGraph on the same bytes as
// SVGA256.BGI.  The input's first byte is a switch: when its lowest bit is
// set, the last four bytes of the rest are replaced by the right checksum,
// so that the fuzzer reaches the fields behind it.  A file the parser takes
// must be exactly the bytes its fields write again (nothing unchecked slips
// through); InitGraph must open graphics with its palette exactly when the
// parser takes it under the registered name, and otherwise stop the first
// drawing with the BGI message and exit code 1.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "host/headless/headless_face.h"
#include "memory_files.h"
#include "pc/machine/driver_file.h"

#include <graph.h>

namespace {

void Put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "driver file fuzzer: %s\n", what);
  std::abort();
}

// The file a parsed driver stands for, written field by field from the
// layout: signature, version 1, name, modes, the palette as 6-bit values,
// the checksum.
std::vector<std::uint8_t> Write(const pc::DriverInfo& info) {
  std::vector<std::uint8_t> out = {'E', 'G', 'G', 'D', 'R', 'V', 0x0D, 0x1A};
  Put16(out, 1);
  out.push_back(static_cast<std::uint8_t>(info.name.size()));
  out.insert(out.end(), info.name.begin(), info.name.end());
  out.push_back(static_cast<std::uint8_t>(info.modes.size()));
  for (const pc::DriverMode& mode : info.modes) {
    Put16(out, mode.width);
    Put16(out, mode.height);
    Put16(out, mode.colours);
    out.push_back(static_cast<std::uint8_t>(mode.name.size()));
    out.insert(out.end(), mode.name.begin(), mode.name.end());
  }
  for (const pc::Rgb& entry : info.palette) {
    for (const std::uint8_t v : {entry.r, entry.g, entry.b}) {
      // The 8-bit value is a 6-bit DAC value widened as (v * 255 + 31) / 63.
      int dac = -1;
      for (int d = 0; d <= 63; ++d) {
        if ((d * 255 + 31) / 63 == v) dac = d;
      }
      if (dac < 0) Fail("a palette value that no 6-bit value widens to");
      out.push_back(static_cast<std::uint8_t>(dac));
    }
  }
  const std::uint32_t crc = pc::Crc32(out);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
  return out;
}

void OpenAndDraw() {
  std::int16_t driver = InstallUserDriver("svga256", nullptr);
  std::int16_t mode = 0;
  InitGraph(driver, mode, "");
  PutPixel(0, 0, 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  std::vector<std::uint8_t> bytes(data + 1, data + size);
  if ((data[0] & 1) && bytes.size() >= 4) {
    const std::uint32_t crc = pc::Crc32(std::span(bytes).first(bytes.size() - 4));
    for (std::size_t i = 0; i < 4; ++i)
      bytes[bytes.size() - 4 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
  }

  const std::optional<pc::DriverInfo> info = pc::ParseDriverFile(bytes);
  if (info) {
    if (info->name.empty() || info->name.size() > 8) Fail("a driver name of a wrong length");
    for (const char c : info->name) {
      if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
        Fail("a driver name with a foreign character");
    }
    if (info->modes.empty() || info->modes.size() > 16) Fail("a wrong number of modes");
    const pc::DriverMode& first = info->modes.front();
    if (first.width != 320 || first.height != 200 || first.colours != 256)
      Fail("mode 0 is not 320 x 200 x 256");
    if (Write(*info) != bytes) Fail("the parsed fields do not give the file back");
  }

  fuzzing::MemoryFiles files;
  files.Add("SVGA256.BGI", bytes);
  pc::HeadlessMachine m;
  m.face.UseFiles(files);
  const int code = m.Run(OpenAndDraw);
  if (files.OpenCount() != 0) Fail("the driver file was left open");
  const bool usable = info && info->name == "SVGA256";
  if (usable) {
    if (code != 0 || !m.face.Text().empty()) Fail("a good driver file did not open graphics");
    if (m.machine.Graphics().screen().palette != info->palette)
      Fail("the palette is not the file's");
    if (m.machine.Graphics().screen().At(0, 0) != 1) Fail("the pixel was not drawn");
  } else {
    if (code != 1) Fail("a driver file of no use did not stop with code 1");
    if (m.face.Text() != "BGI Error: Graphics not initialized (use InitGraph)\r\n")
      Fail("no BGI message");
    if (m.face.DisplayOpens() != 0) Fail("the display was opened");
  }
  return 0;
}
