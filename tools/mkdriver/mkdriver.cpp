// mkdriver OUT: writes the graphics driver file, as InitGraph loads it, to
// OUT.  data/SVGA256.BGI is made with it.
#include <cstdio>
#include <fstream>
#include <vector>

#include "pc/machine/driver_file.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mkdriver OUT\n");
    return 2;
  }
  const std::vector<std::uint8_t> bytes = pc::BuildDriverFile();
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "mkdriver: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
