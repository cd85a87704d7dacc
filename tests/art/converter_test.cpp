// Tests of the bitpng converter and its bit-file library: the reader follows
// the game's reading rules, written bit files draw exactly their picture,
// PNG -> bit -> PNG gives the same picture, off-palette PNGs are refused with
// the first bad pixel named, and no output is ever left half-written.
#include <gtest/gtest.h>

#include <png.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bitfile.h"
#include "png_io.h"

namespace fs = std::filesystem;
using bitpng::kClear;
using bitpng::Painted;
using bitpng::Picture;

namespace {

// Each char becomes one byte and the length comes from the string, not from a terminator, so
// control bytes such as 13, 10 and 26 reach the reader as they stand.
std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// A fresh, empty folder for one test, removed afterwards.
class TempDir {
 public:
  // mkdtemp overwrites the six trailing X characters in place, so it needs the writable buffer of
  // `pattern`; the name it returns points into that buffer and is copied into path_ before the
  // buffer goes.
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "bitpng_test_XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  // Removal is recursive, so folders made inside go too. Pass a TempDir by reference: the
  // destructor of a copy would delete the folder while the test still uses it.
  ~TempDir() { fs::remove_all(path_); }
  std::string File(const std::string& name) const { return (path_ / name).string(); }
  // Lists files and folders at the top level only. Directory iteration has no defined order, so
  // the names are sorted and the tests can compare them with a literal list, which must itself be
  // in sorted order.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path_))
      names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  fs::path path_;
};

// The stream is flushed and closed when the function returns, so a program started next reads the
// complete file.
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// Writes an 8-bit RGBA or RGB PNG from raw samples with libpng.
void WriteRawPng(const std::string& path, int w, int h, const std::vector<std::uint8_t>& samples,
                 bool alpha) {
  // libpng's simplified interface expects the structure zeroed and its version field set before
  // use.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(w);
  image.height = static_cast<png_uint_32>(h);
  image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  // Row stride 0 means tightly packed rows, so `samples` must hold w x h x 4 bytes with alpha, or
  // w x h x 3 without. A failed ASSERT returns from this helper only, which is why it must be
  // void; the calling test carries on.
  ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, samples.data(), 0, nullptr))
      << image.message;
}

// An exit code of -1 stands for a command that did not end by a normal exit; it differs from every
// code the tests expect.
struct RunResult {
  int exit_code = -1;
  std::string err;
};

// Runs the bitpng program with arguments, capturing its error output.
RunResult RunBitpng(const std::string& args, const TempDir& dir) {
  // The error output is caught in a file inside the test's own folder. It is removed again before
  // returning, because the tests compare the folder's full contents with a list of names and would
  // otherwise find stderr.txt there.
  const std::string err_file = dir.File("stderr.txt");
  const std::string command = std::string(BITPNG_EXE) + " " + args + " 2>" + err_file;
  const int status = std::system(command.c_str());
  RunResult r;
  // std::system returns a wait status, not the exit code itself; WEXITSTATUS has a meaning only
  // when WIFEXITED holds.
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (auto bytes = bitpng::ReadFile(err_file)) r.err.assign(bytes->begin(), bytes->end());
  fs::remove(err_file);
  return r;
}

// Gives the form "(3, 2)", with a space after the comma. The tests search the program's error text
// for exactly this, so the two spellings must stay in step.
std::string Point(int x, int y) {
  std::ostringstream out;
  out << "(" << x << ", " << y << ")";
  return out.str();
}

// The same seed gives the same picture on every platform: the output of mt19937 is fixed by the
// standard, while that of the library's distributions is not, hence the plain remainders. The
// first draw, 0 to 99, decides whether a cell is clear, so a share of 0 never clears and 100
// always does; a coloured cell takes a second draw for its colour, 0 to 15.
Picture RandomPicture(int w, int h, unsigned seed, int clear_share_percent) {
  std::mt19937 rng(seed);
  Picture p(w, h);
  for (int& c : p.cells) {
    c = static_cast<int>(rng() % 100) < clear_share_percent ? kClear : static_cast<int>(rng() % 16);
  }
  return p;
}

// A file that cannot be loaded marks the test as failed but does not stop it; the caller then goes
// on with a default-made picture.
Picture Decode(const std::string& path) {
  auto loaded = bitpng::LoadPng(path);
  if (auto* error = std::get_if<std::string>(&loaded)) {
    ADD_FAILURE() << *error;
    return {};
  }
  return std::get<Picture>(loaded);
}

// ---------------------------------------------------------------------------
// Reading: every byte means what the game's plotter makes of it.

struct ReadCase {
  // `painted` lists the expected cells as x, y, colour in the order in which the reader meets
  // them, since the test compares them index by index.
  const char* name;
  std::string bytes;
  std::vector<Painted> painted;
};

TEST(BitReader, FollowsTheGamesByteRules) {
  std::vector<Painted> sixteen;
  for (int i = 0; i < 16; ++i) sixteen.push_back({i, 0, i});
  // The strings with byte 26 are joined from two pieces because a hex escape swallows all hex
  // digits after it: "\x1a12" would not be byte 26 followed by "12". In the lower-case row, 1
  // lands in column 0, the eight letters take columns 1 to 8, and 2 lands in column 9.
  const ReadCase cases[] = {
      {"empty file", "", {}},
      {"sixteen colours in a row", "0123456789ABCDEF", sixteen},
      {"X starts the next row at the left edge",
       "12X34",
       {{0, 0, 1}, {1, 0, 2}, {0, 1, 3}, {1, 1, 4}}},
      {"a space is an untouched cell", "1 2", {{0, 0, 1}, {2, 0, 2}}},
      {"CR LF after X shift the next row by two",
       "12X\r\n34",
       {{0, 0, 1}, {1, 0, 2}, {2, 1, 3}, {3, 1, 4}}},
      {"lower-case letters are untouched cells", "1abcdefxz2", {{0, 0, 1}, {9, 0, 2}}},
      {"Z ends the picture", "12Z34", {{0, 0, 1}, {1, 0, 2}}},
      {"Z first draws nothing", "Z12", {}},
      {"byte 26 ends the picture", std::string("12\x1a") + "34", {{0, 0, 1}, {1, 0, 2}}},
      {"byte 26 first is an untouched cell", std::string("\x1a") + "12", {{1, 0, 1}, {2, 0, 2}}},
      {"the last row needs no X", "12X3", {{0, 0, 1}, {1, 0, 2}, {0, 1, 3}}},
      {"three X draw nothing", "XXX", {}},
      {"line break before X is a cell past the row end",
       "12\nX34",
       {{0, 0, 1}, {1, 0, 2}, {0, 1, 3}, {1, 1, 4}}},
  };
  for (const ReadCase& c : cases) {
    const bitpng::Drawing d = bitpng::ReadBitBytes(Bytes(c.bytes));
    // Equal sizes must be settled first, as the loop below indexes both lists. A mismatch ends the
    // whole test, so later cases do not run.
    ASSERT_EQ(d.painted.size(), c.painted.size()) << c.name;
    for (std::size_t i = 0; i < c.painted.size(); ++i) {
      EXPECT_EQ(d.painted[i].x, c.painted[i].x) << c.name << " cell " << i;
      EXPECT_EQ(d.painted[i].y, c.painted[i].y) << c.name << " cell " << i;
      EXPECT_EQ(d.painted[i].colour, c.painted[i].colour) << c.name << " cell " << i;
    }
  }
}

struct SizeCase {
  const char* name;
  std::string bytes;
  int width, height;
};

// In the third case the rows are "123", "45.." and "6": the line feed in column 3 of the first row
// is not counted, the dots of the second are, so the size is 4 x 3. Dots therefore widen a picture
// although they paint nothing.
TEST(BitReader, NaturalSizeLeavesOutLineBreaks) {
  const SizeCase cases[] = {
      {"empty", "", 0, 0},
      {"dots count", "..1..", 5, 1},
      {"break past the row end", "123\nX45..\nX6Z\n", 4, 3},
      {"CR LF do not widen a row", "12\r\nX3", 2, 2},
      {"nothing after Z", "1Z999999", 1, 1},
  };
  for (const SizeCase& c : cases) {
    const bitpng::Drawing d = bitpng::ReadBitBytes(Bytes(c.bytes));
    EXPECT_EQ(d.width, c.width) << c.name;
    EXPECT_EQ(d.height, c.height) << c.name;
  }
}

// A picture of dots alone has no extent. In the second one colour 1 lies at (2, 1) and colour 2 at
// (1, 2), so the left edge comes from one cell and the right edge from the other; both corners are
// inclusive.
TEST(BitReader, PaintedExtentIsTheBoxOfColouredCells) {
  EXPECT_FALSE(bitpng::PaintedExtent(bitpng::ReadBitBytes(Bytes("...\nX...Z"))));
  const auto e = bitpng::PaintedExtent(bitpng::ReadBitBytes(Bytes("....\nX..1.\nX.2..\nX....Z")));
  ASSERT_TRUE(e);
  EXPECT_EQ(e->x1, 1);
  EXPECT_EQ(e->y1, 1);
  EXPECT_EQ(e->x2, 2);
  EXPECT_EQ(e->y2, 2);
}

// ---------------------------------------------------------------------------
// Writing: the text a picture becomes draws exactly that picture.

TEST(BitWriter, LaysEachLineBreakPastTheRowAbove) {
  Picture p(2, 2);
  p.Set(0, 0, 1);
  p.Set(1, 0, 2);
  p.Set(0, 1, 3);
  // Cell (1, 1) was never set and is written as a dot. The line feed after "12" falls in column 2,
  // outside the picture, and X then returns to column 0 of the next row. The last line feed
  // follows Z, where reading has already stopped.
  EXPECT_EQ(bitpng::WriteBitText(p), "12\nX3.Z\n");
}

struct RoundTripCase {
  const char* name;
  int width, height;
  int clear_percent;
};

// Size is checked apart from content because clear cells leave no painted entries: the all-clear 9
// x 4 picture keeps its size only through the dots written for it.
TEST(BitWriter, WrittenTextDrawsExactlyThePicture) {
  const RoundTripCase cases[] = {
      {"one cell", 1, 1, 0},     {"one clear cell", 1, 1, 100},  {"one row", 17, 1, 20},
      {"one column", 1, 23, 20}, {"all coloured", 31, 31, 0},    {"mostly clear", 40, 25, 90},
      {"all clear", 9, 4, 100},  {"screen sized", 320, 200, 30},
  };
  unsigned seed = 1;
  for (const RoundTripCase& c : cases) {
    const Picture original = RandomPicture(c.width, c.height, seed++, c.clear_percent);
    const std::string text = bitpng::WriteBitText(original);
    const bitpng::Drawing d = bitpng::ReadBitBytes(Bytes(text));
    EXPECT_EQ(d.width, c.width) << c.name;
    EXPECT_EQ(d.height, c.height) << c.name;
    const auto back = bitpng::Render(d, c.width, c.height);
    ASSERT_TRUE(back) << c.name;
    EXPECT_EQ(*back, original) << c.name;
    // Every line break sits just past the end of a row, never inside one.
    int column = 0;
    // Counts columns as the reader does: X returns to 0, every other byte moves one on. A line
    // feed before the row's end would take up a cell and push the rest of the row to the right.
    for (char ch : text) {
      if (ch == 'Z') break;
      if (ch == 'X') {
        column = 0;
        continue;
      }
      if (ch == '\n') {
        EXPECT_EQ(column, c.width) << c.name;
      }
      ++column;
    }
  }
}

// Colour 5 sits at (1, 1), so a width of 1 cannot hold it and a width of 2 can. The refusal
// reports the offending cell through the optional last argument.
TEST(BitWriter, RenderRefusesCellsOutsideTheSize) {
  const bitpng::Drawing d = bitpng::ReadBitBytes(Bytes("..\nX.5Z"));
  Painted outside;
  EXPECT_FALSE(bitpng::Render(d, 1, 2, &outside));
  EXPECT_EQ(outside.x, 1);
  EXPECT_EQ(outside.y, 1);
  EXPECT_EQ(outside.colour, 5);
  EXPECT_TRUE(bitpng::Render(d, 2, 2));
}

// ---------------------------------------------------------------------------
// Colours.

TEST(Colours, EveryStandardColourMapsToItsIndexAndNothingElseDoes) {
  const auto& colours = bitpng::StandardColours();
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const auto index = bitpng::ColourIndex(colours[i]);
    ASSERT_TRUE(index) << i;
    // Getting back the very position also proves that the table holds no colour twice, since a
    // lookup could return only one of the two positions.
    EXPECT_EQ(*index, static_cast<int>(i));
    // The DAC levels 0, 21, 42, 63 scaled by 255 / 63, rounded.
    for (std::uint8_t level : {colours[i].r, colours[i].g, colours[i].b}) {
      bool found = false;
      // Adding 31, just under half of 63, rounds the division. The four levels become 0, 85, 170
      // and 255, that is 0x00, 0x55, 0xAA and 0xFF.
      for (int dac : {0, 21, 42, 63}) found |= level == (dac * 255 + 31) / 63;
      EXPECT_TRUE(found) << "colour " << i;
    }
  }
  // Matching is exact, with no tolerance: level 21 shifted gives 84 where scaling gives 85, and
  // even one channel off by one is refused.
  const bitpng::Rgb near_misses[] = {
      {0xAA, 0xAA, 0x00},  // dark yellow, not the standard brown
      {0x54, 0x54, 0x54},  // 6-bit value shifted by 2 instead of scaled
      {0xA8, 0xA8, 0xA8}, {0xFF, 0xFF, 0xFE}, {0x01, 0x00, 0x00},
  };
  for (const bitpng::Rgb& rgb : near_misses) EXPECT_FALSE(bitpng::ColourIndex(rgb));
}

// ---------------------------------------------------------------------------
// PNG round trips through the program.

TEST(Converter, PngToBitToPngGivesTheSamePicture) {
  const RoundTripCase cases[] = {
      {"small sprite", 11, 9, 40},
      {"wide", 70, 3, 10},
      {"opaque screen", 320, 200, 0},
  };
  unsigned seed = 100;
  for (const RoundTripCase& c : cases) {
    TempDir dir;
    const Picture original = RandomPicture(c.width, c.height, seed++, c.clear_percent);
    auto encoded = bitpng::EncodePng(original);
    ASSERT_TRUE(std::holds_alternative<std::vector<std::uint8_t>>(encoded)) << c.name;
    WriteBytes(dir.File("in.png"), std::get<std::vector<std::uint8_t>>(encoded));

    ASSERT_EQ(RunBitpng("to-bit " + dir.File("in.png") + " " + dir.File("a.bit"), dir).exit_code, 0)
        << c.name;
    // No --width or --height is passed, so the size of the new PNG has to come from the bit file
    // alone.
    ASSERT_EQ(RunBitpng("to-png " + dir.File("a.bit") + " " + dir.File("out.png"), dir).exit_code,
              0)
        << c.name;
    EXPECT_EQ(Decode(dir.File("out.png")), original) << c.name;
    // The bit file itself draws the picture, read the game's way.
    const auto bytes = bitpng::ReadFile(dir.File("a.bit"));
    ASSERT_TRUE(bytes);
    const auto drawn = bitpng::Render(bitpng::ReadBitBytes(*bytes), c.width, c.height);
    ASSERT_TRUE(drawn);
    EXPECT_EQ(*drawn, original) << c.name;
    // The exact list also shows that neither run left a temporary file behind.
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"a.bit", "in.png", "out.png"})) << c.name;
  }
}

TEST(Converter, AcceptsRgbAndRgbaPngsOfTheStandardColours) {
  TempDir dir;
  const auto& colours = bitpng::StandardColours();
  // 16 x 2: row 0 every colour opaque, row 1 every other cell fully
  // transparent (with an arbitrary colour behind the zero alpha).
  std::vector<std::uint8_t> rgba, rgb;
  for (int y = 0; y < 2; ++y) {
    for (std::size_t x = 0; x < colours.size(); ++x) {
      const bool clear = y == 1 && x % 2 == 1;
      rgba.insert(rgba.end(), {colours[x].r, colours[x].g, colours[x].b,
                               static_cast<std::uint8_t>(clear ? 0 : 255)});
      // Four from the end is the red byte of the pixel just added. 0x12 is not a level of any
      // standard colour, so the load succeeds only if zero alpha is enough to make a cell clear,
      // whatever its colour.
      if (clear) rgba[rgba.size() - 4] = 0x12;
      rgb.insert(rgb.end(), {colours[x].r, colours[x].g, colours[x].b});
    }
  }
  WriteRawPng(dir.File("rgba.png"), 16, 2, rgba, true);
  WriteRawPng(dir.File("rgb.png"), 16, 2, rgb, false);
  const Picture from_rgba = Decode(dir.File("rgba.png"));
  const Picture from_rgb = Decode(dir.File("rgb.png"));
  for (int x = 0; x < 16; ++x) {
    EXPECT_EQ(from_rgba.At(x, 0), x);
    EXPECT_EQ(from_rgba.At(x, 1), x % 2 ? kClear : x);
    EXPECT_EQ(from_rgb.At(x, 0), x);
    EXPECT_EQ(from_rgb.At(x, 1), x);
  }
  EXPECT_EQ(RunBitpng("to-bit " + dir.File("rgb.png") + " " + dir.File("rgb.bit"), dir).exit_code,
            0);
  const auto bytes = bitpng::ReadFile(dir.File("rgb.bit"));
  ASSERT_TRUE(bytes);
  EXPECT_EQ(*bitpng::Render(bitpng::ReadBitBytes(*bytes), 16, 2), from_rgb);
}

// ---------------------------------------------------------------------------
// Errors: a clear message, and nothing written.

struct BadPixelCase {
  // "First" means row by row from the top, left to right within a row. The third case pins this
  // down: (7, 0) must be named before (1, 3), although the latter has the smaller x.
  const char* name;
  int bad_x, bad_y;
  std::uint8_t r, g, b, a;
  int second_bad_x, second_bad_y;  // a later bad pixel that must not be named
  const char* expected_colour;
};

TEST(Converter, RefusesOffPaletteColoursNamingTheFirstPixel) {
  const BadPixelCase cases[] = {
      {"colour off the palette", 3, 2, 0x12, 0x34, 0x56, 255, 5, 4, "#123456"},
      {"half transparent", 0, 1, 0xFF, 0xFF, 0xFF, 128, 6, 1, "#FFFFFF with alpha 128"},
      {"near miss of grey", 7, 0, 0xA8, 0xA8, 0xA8, 255, 1, 3, "#A8A8A8"},
  };
  for (const BadPixelCase& c : cases) {
    TempDir dir;
    const int w = 8, h = 5;
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4, 0);
    // The ground is opaque 0xAAAAAA, a standard colour, so the two pixels set below are the only
    // ones to refuse.
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
      rgba[i] = rgba[i + 1] = rgba[i + 2] = 0xAA;
      rgba[i + 3] = 255;
    }
    for (auto [x, y] : {std::pair{c.bad_x, c.bad_y}, std::pair{c.second_bad_x, c.second_bad_y}}) {
      // Four bytes per pixel, rows packed: (3, 2) in a picture 8 wide starts at byte (2 x 8 + 3) x
      // 4 = 76.
      std::uint8_t* p = &rgba[static_cast<std::size_t>((y * w + x) * 4)];
      p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
    }
    WriteRawPng(dir.File("bad.png"), w, h, rgba, true);

    const RunResult r = RunBitpng("to-bit " + dir.File("bad.png") + " " + dir.File("out.bit"), dir);
    EXPECT_NE(r.exit_code, 0) << c.name;
    const std::string place = Point(c.bad_x, c.bad_y);
    EXPECT_NE(r.err.find(place), std::string::npos) << c.name << ": " << r.err;
    EXPECT_NE(r.err.find(c.expected_colour), std::string::npos) << c.name << ": " << r.err;
    // Both bad pixels share one colour, so only the coordinates can tell which of them the message
    // names.
    const std::string later = Point(c.second_bad_x, c.second_bad_y);
    EXPECT_EQ(r.err.find(later), std::string::npos) << c.name << ": " << r.err;
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"bad.png"}) << c.name;
  }
}

TEST(Converter, AFailedConversionLeavesAnExistingOutputUntouched) {
  TempDir dir;
  std::vector<std::uint8_t> rgba = {0x12, 0x34, 0x56, 255};
  WriteRawPng(dir.File("bad.png"), 1, 1, rgba, true);
  const std::vector<std::uint8_t> old = Bytes("old picture\n");
  WriteBytes(dir.File("out.bit"), old);
  EXPECT_NE(RunBitpng("to-bit " + dir.File("bad.png") + " " + dir.File("out.bit"), dir).exit_code,
            0);
  // ReadFile gives an optional, so a deleted output fails this comparison just as a changed one
  // does.
  EXPECT_EQ(bitpng::ReadFile(dir.File("out.bit")), old);
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"bad.png", "out.bit"}));
}

TEST(Converter, ToPngRefusesAPictureLargerThanTheGivenSize) {
  TempDir dir;
  // The 3 is at (3, 1) and the picture is 4 x 2 by nature. A width of 3 allows columns 0 to 2, so
  // this coloured cell falls just outside.
  WriteBytes(dir.File("a.bit"), Bytes("....\nX...3Z"));
  const RunResult r = RunBitpng(
      "to-png " + dir.File("a.bit") + " " + dir.File("a.png") + " --width 3 --height 2", dir);
  EXPECT_NE(r.exit_code, 0);
  EXPECT_NE(r.err.find("(3, 1)"), std::string::npos) << r.err;
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"a.bit"});
  // The same file renders at a size that holds it, with its clear border.
  EXPECT_EQ(
      RunBitpng("to-png " + dir.File("a.bit") + " " + dir.File("a.png") + " --width 6 --height 3",
                dir)
          .exit_code,
      0);
  const Picture p = Decode(dir.File("a.png"));
  EXPECT_EQ(p.width, 6);
  EXPECT_EQ(p.height, 3);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 6; ++x) {
      EXPECT_EQ(p.At(x, y), (x == 3 && y == 1) ? 3 : kClear) << x << ", " << y;
    }
  }
}

TEST(Converter, UnreadableInputsFailWithoutOutput) {
  TempDir dir;
  WriteBytes(dir.File("not.png"), Bytes("this is not a PNG"));
  const std::pair<std::string, std::string> runs[] = {
      {"to-bit " + dir.File("missing.png") + " " + dir.File("o.bit"), "missing.png"},
      {"to-bit " + dir.File("not.png") + " " + dir.File("o.bit"), "not.png"},
      {"to-png " + dir.File("missing.bit") + " " + dir.File("o.png"), "missing.bit"},
  };
  for (const auto& [args, named] : runs) {
    const RunResult r = RunBitpng(args, dir);
    EXPECT_EQ(r.exit_code, 1) << args;
    EXPECT_NE(r.err.find(named), std::string::npos) << r.err;
  }
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"not.png"});
  EXPECT_EQ(RunBitpng("to-bit", dir).exit_code, 2);
  EXPECT_EQ(RunBitpng("", dir).exit_code, 2);
}

TEST(AtomicWrite, ReplacesWholeOrLeavesNoTrace) {
  TempDir dir;
  std::string error;
  const std::vector<std::uint8_t> first = Bytes("first"), second = Bytes("second, longer");
  ASSERT_TRUE(bitpng::WriteFileAtomically(dir.File("f"), first, error)) << error;
  ASSERT_TRUE(bitpng::WriteFileAtomically(dir.File("f"), second, error)) << error;
  EXPECT_EQ(bitpng::ReadFile(dir.File("f")), second);
  // A rename onto a folder fails: the temporary file is removed again.
  fs::create_directory(dir.File("folder"));
  // The target is an existing folder, which a regular file cannot replace; the message must name
  // it, and the folder itself must still be there at the end.
  EXPECT_FALSE(bitpng::WriteFileAtomically(dir.File("folder"), first, error));
  EXPECT_NE(error.find("folder"), std::string::npos) << error;
  // A missing folder: no temporary file can be made at all.
  EXPECT_FALSE(bitpng::WriteFileAtomically(dir.File("none/f"), first, error));
  // "f" and "folder" alone remain after two successful writes and two failed ones; a leftover
  // temporary file in this folder would show as an extra name.
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"f", "folder"}));
}

}  // namespace
