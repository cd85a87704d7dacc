// Screen to PNG through libpng.
#include "host/common/screen_png.h"

#include <png.h>

#include <cstdio>
#include <vector>

namespace pc {

// Writes pictures as 8-bit RGB PNG files in two ways. A screen goes through libpng's row-by-row
// interface, one palette lookup for each output pixel and one row buffer reused throughout; a
// ready RGB buffer goes through the simplified png_image call. Both refuse sizes below 1 before
// they touch the file.
bool SaveScreenPng(const pc::Screen& screen, const std::string& path, int sx, int sy) {
  if (sx < 1 || sy < 1) return false;
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // libpng reports an error by jumping back to this setjmp with a nonzero result, so a failure in
  // any later png call ends in this cleanup. A null png is caught before png_jmpbuf would use it.
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(out);
    return false;
  }
  png_init_io(png, out);
  // Both scales are at least 1, checked above.
  const auto width = static_cast<png_uint_32>(pc::Screen::kWidth * sx);
  const auto height = static_cast<png_uint_32>(pc::Screen::kHeight * sy);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row(std::size_t{width} * 3);
  for (int y = 0; y < pc::Screen::kHeight; ++y) {
    png_byte* rgb = row.data();
    for (int x = 0; x < pc::Screen::kWidth * sx; ++x) {
      // With sx = 5, x from 0 to 4 reads column 0, and 5 to 9 column 1.
      const pc::Rgb c = screen.palette[screen.At(x / sx, y)];
      *rgb++ = c.r;
      *rgb++ = c.g;
      *rgb++ = c.b;
    }
    for (int r = 0; r < sy; ++r) png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(out);
  return true;
}

bool SaveRgbPng(const std::uint8_t* rgb, int width, int height, const std::string& path) {
  if (width < 1 || height < 1) return false;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  // The stride counts components, three to a pixel with no padding between rows.
  const bool ok = png_image_write_to_file(&image, path.c_str(), 0, rgb, width * 3, nullptr) != 0;
  png_image_free(&image);
  return ok;
}

}  // namespace pc
