// PNG reading and writing for bitpng through libpng's simplified interface.
#include "png_io.h"

#include <iomanip>
#include <sstream>

#include <png.h>

namespace bitpng {

namespace {

// "#RRGGBB", with the alpha added when the pixel is not opaque.
std::string DescribeColour(const std::uint8_t* p) {
  std::ostringstream out;
  out << '#' << std::uppercase << std::hex << std::setfill('0');
  // The cast makes each byte print as a number, not a character, and setw is repeated because it
  // holds for one output only.
  for (int i = 0; i < 3; ++i) out << std::setw(2) << static_cast<unsigned>(p[i]);
  // Hex stays in force on the stream, so alpha 128 would read 80 without std::dec.
  if (p[3] != 255) out << std::dec << " with alpha " << static_cast<unsigned>(p[3]);
  return out.str();
}

}  // namespace

// Gives the picture, or a message that already names the file. A pixel must match a standard
// colour exactly; no nearest colour is looked for, so a picture that loads has lost nothing by
// rounding.
std::variant<Picture, std::string> LoadPng(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    std::string why = image.message;
    png_image_free(&image);
    return path + ": cannot read as PNG: " + why;
  }
  // Plain 8-bit RGBA with the colour values as stored: no gamma change for
  // 8-bit sRGB files, and 16-bit values reduced to 8 bits.
  image.format = PNG_FORMAT_RGBA;
  // Checked before the buffer is sized from the header: at 4096 x 4096 it takes 67,108,864 bytes,
  // and the pixel offsets still fit an int.
  if (image.width == 0 || image.height == 0 || image.width > 4096 || image.height > 4096) {
    std::ostringstream message;
    message << path << ": unsupported size " << image.width << " x " << image.height;
    png_image_free(&image);
    return message.str();
  }
  std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
    std::string why = image.message;
    png_image_free(&image);
    return path + ": cannot decode PNG: " + why;
  }
  const int w = static_cast<int>(image.width);
  const int h = static_cast<int>(image.height);
  Picture pic(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Sizes are at most 4096, checked above; the picture's cells lie as
      // the image's pixels do.
      const std::uint8_t* p = &rgba[pic.IndexOf(x, y) * 4];
      // Tested before the colour, so whatever colour a transparent pixel carries does not matter.
      // The cell keeps the kClear that Picture was filled with.
      if (p[3] == 0) continue;  // fully transparent: untouched cell
      const std::optional<int> index = ColourIndex({p[0], p[1], p[2]});
      if (p[3] != 255 || !index) {
        std::ostringstream message;
        message << path << ": pixel (" << x << ", " << y << ") has colour " << DescribeColour(p)
                << ", which is neither one of the sixteen standard colours nor fully transparent";
        return message.str();
      }
      pic.Set(x, y, *index);
    }
  }
  return pic;
}

// Writes a palette image: entries 0 to 15 are the standard colours, opaque, and entry 16 stands
// for untouched cells, which LoadPng turns back into kClear.
std::variant<std::vector<std::uint8_t>, std::string> EncodePng(const Picture& picture) {
  constexpr int kClearIndex = 16;
  // The zero fill matters for entry 16, which the loop below does not reach: its alpha stays 0,
  // fully transparent.
  std::uint8_t colormap[17 * 4] = {};
  const auto& colours = StandardColours();
  for (std::size_t i = 0; i < colours.size(); ++i) {
    colormap[i * 4 + 0] = colours[i].r;
    colormap[i * 4 + 1] = colours[i].g;
    colormap[i * 4 + 2] = colours[i].b;
    colormap[i * 4 + 3] = 255;
  }
  std::vector<std::uint8_t> indices(picture.cells.size());
  for (std::size_t i = 0; i < indices.size(); ++i) {
    const int v = picture.cells[i];
    // kClear is -1 and would become 255 as a byte, past the end of the 17 entries.
    indices[i] = static_cast<std::uint8_t>(v == kClear ? kClearIndex : v);
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = PNG_FORMAT_RGBA_COLORMAP;
  image.colormap_entries = 17;
  png_alloc_size_t size = 0;
  // This first pass only measures the encoded size; the second, below, fills a buffer of that
  // size. Both need the same fields, indices and palette, or the size would not fit.
  if (!png_image_write_get_memory_size(image, size, 0, indices.data(), 0, colormap)) {
    std::string why = image.message;
    png_image_free(&image);
    return "cannot encode PNG: " + why;
  }
  std::vector<std::uint8_t> bytes(size);
  image = png_image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = PNG_FORMAT_RGBA_COLORMAP;
  image.colormap_entries = 17;
  if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, indices.data(), 0, colormap)) {
    std::string why = image.message;
    png_image_free(&image);
    return "cannot encode PNG: " + why;
  }
  // The write sets `size` to the bytes it really used, so the buffer is cut to that.
  bytes.resize(size);
  return bytes;
}

}  // namespace bitpng
