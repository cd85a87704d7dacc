// Reading and writing bit files, the game's text pictures (see bitfile.h).
#include "bitfile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bitpng {

const std::array<Rgb, 16>& StandardColours() {
  static const std::array<Rgb, 16> colours = {{
      {0x00, 0x00, 0x00},  // 0 black
      {0x00, 0x00, 0xAA},  // 1 blue
      {0x00, 0xAA, 0x00},  // 2 green
      {0x00, 0xAA, 0xAA},  // 3 cyan
      {0xAA, 0x00, 0x00},  // 4 red
      {0xAA, 0x00, 0xAA},  // 5 magenta
      {0xAA, 0x55, 0x00},  // 6 brown
      {0xAA, 0xAA, 0xAA},  // 7 light grey
      {0x55, 0x55, 0x55},  // 8 dark grey
      {0x55, 0x55, 0xFF},  // 9 light blue
      {0x55, 0xFF, 0x55},  // 10 light green
      {0x55, 0xFF, 0xFF},  // 11 light cyan
      {0xFF, 0x55, 0x55},  // 12 light red
      {0xFF, 0x55, 0xFF},  // 13 light magenta
      {0xFF, 0xFF, 0x55},  // 14 yellow
      {0xFF, 0xFF, 0xFF},  // 15 white
  }};
  return colours;
}

std::optional<int> ColourIndex(Rgb rgb) {
  const auto& colours = StandardColours();
  for (std::size_t i = 0; i < colours.size(); ++i) {
    if (colours[i] == rgb) return static_cast<int>(i);
  }
  return std::nullopt;
}

Drawing ReadBitBytes(std::span<const std::uint8_t> bytes) {
  Drawing d;
  int column = 0;
  int row = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const std::uint8_t c = bytes[i];
    // The end-of-file test stops before a byte 26, but only from the second
    // byte on: the first byte is read before any test.
    if (c == 26 && i > 0) break;
    if (c == 'Z') break;  // ends the picture; takes no cell that shows
    if (c == 'X') {
      column = 0;
      ++row;
      continue;
    }
    if (c >= '0' && c <= '9') {
      d.painted.push_back({column, row, c - '0'});
    } else if (c >= 'A' && c <= 'F') {
      d.painted.push_back({column, row, c - 'A' + 10});
    }
    if (c != 10 && c != 13) {
      if (column + 1 > d.width) d.width = column + 1;
      if (row + 1 > d.height) d.height = row + 1;
    }
    ++column;
  }
  return d;
}

std::optional<Extent> PaintedExtent(const Drawing& drawing) {
  if (drawing.painted.empty()) return std::nullopt;
  Extent e{drawing.painted[0].x, drawing.painted[0].y, drawing.painted[0].x, drawing.painted[0].y};
  for (const Painted& p : drawing.painted) {
    if (p.x < e.x1) e.x1 = p.x;
    if (p.y < e.y1) e.y1 = p.y;
    if (p.x > e.x2) e.x2 = p.x;
    if (p.y > e.y2) e.y2 = p.y;
  }
  return e;
}

std::optional<Picture> Render(const Drawing& drawing, int width, int height, Painted* outside) {
  Picture pic(width, height);
  for (const Painted& p : drawing.painted) {
    if (p.x < 0 || p.y < 0 || p.x >= width || p.y >= height) {
      if (outside) *outside = p;
      return std::nullopt;
    }
    pic.Set(p.x, p.y, p.colour);
  }
  return pic;
}

std::string WriteBitText(const Picture& picture) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(static_cast<std::size_t>((picture.width + 2) * picture.height + 2));
  for (int y = 0; y < picture.height; ++y) {
    // The line break before this "X" is a cell of the row above, one past
    // its last cell; the "X" then starts this row at the left edge.
    if (y > 0) text += "\nX";
    for (int x = 0; x < picture.width; ++x) {
      const int v = picture.At(x, y);
      text += (v == kClear) ? '.' : kDigits[v];
    }
  }
  text += "Z\n";
  return text;
}

std::optional<std::vector<std::uint8_t>> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

bool WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes,
                         std::string& error) {
  std::string temp = path + ".tmpXXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) {
    error = "cannot create a temporary file beside " + path + ": " + std::strerror(errno);
    return false;
  }
  const auto fail = [&](const std::string& what) {
    const int err = errno;
    close(fd);
    unlink(temp.c_str());
    error = what + " " + path + ": " + std::strerror(err);
    return false;
  };
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("cannot write");
    }
    done += static_cast<std::size_t>(n);
  }
  // mkstemp makes the file private; give it the usual permissions.
  if (fchmod(fd, 0644) != 0) return fail("cannot set permissions for");
  if (fsync(fd) != 0) return fail("cannot flush");
  if (close(fd) != 0) {
    const int err = errno;
    unlink(temp.c_str());
    error = "cannot close the temporary file for " + path + ": " + std::strerror(err);
    return false;
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    const int err = errno;
    unlink(temp.c_str());
    error = "cannot replace " + path + ": " + std::strerror(err);
    return false;
  }
  return true;
}

}  // namespace bitpng
