// Tests of the driver file SVGA256.BGI: the bytes BuildDriverFile writes, the
// parser giving them back whole, the committed copy in data/, the default
// palette, and the parser turning away every damaged or foreign file.
#include "pc/machine/driver_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace pc {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Where the fields of the file as built lie (see driver_file.cpp).
constexpr std::size_t kVersionAt = 8;
constexpr std::size_t kNameLengthAt = 10;
constexpr std::size_t kNameAt = 11;
constexpr std::size_t kModeCountAt = 18;
constexpr std::size_t kModeWidthAt = 19;
constexpr std::size_t kModeHeightAt = 21;
constexpr std::size_t kModeColoursAt = 23;
constexpr std::size_t kModeNameLengthAt = 25;
constexpr std::size_t kModeNameAt = 26;
constexpr std::size_t kPaletteAt = 41;
constexpr std::size_t kCrcAt = kPaletteAt + 768;
constexpr std::size_t kFileSize = kCrcAt + 4;

// CRC-32 worked out bit by bit, apart from the library's table-driven one.
std::uint32_t Crc32(const std::uint8_t* data, std::size_t size) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) {
    c ^= data[i];
    for (int bit = 0; bit < 8; ++bit) c = (c >> 1) ^ ((c & 1) ? 0xEDB88320u : 0);
  }
  return ~c;
}

std::uint32_t Le32(const Bytes& b, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(b[at + i]) << (8 * i);
  return v;
}
std::uint16_t Le16(const Bytes& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
void Set16(Bytes& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v & 0xFF);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// Puts a correct CRC back on a file whose body a test has changed, so that
// only the changed field can make the parser refuse it.
void Reseal(Bytes& b) {
  if (b.size() < 4) return;
  const std::size_t body = b.size() - 4;
  const std::uint32_t crc = Crc32(b.data(), body);
  for (std::size_t i = 0; i < 4; ++i) b[body + i] = static_cast<std::uint8_t>(crc >> (8 * i));
}

std::optional<DriverInfo> Parse(const Bytes& b) { return ParseDriverFile(b); }

TEST(DriverFile, BuiltFileParsesToTheSvga256Driver) {
  const std::optional<DriverInfo> info = Parse(BuildDriverFile());
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->name, "SVGA256");
  ASSERT_EQ(info->modes.size(), 1u);
  EXPECT_EQ(info->modes[0].width, 320);
  EXPECT_EQ(info->modes[0].height, 200);
  EXPECT_EQ(info->modes[0].colours, 256);
  EXPECT_EQ(info->modes[0].name, "320 x 200 x 256");
  EXPECT_EQ(info->palette, DefaultPalette());
}

TEST(DriverFile, FieldsLieWhereTheLayoutSaysAndTheCrcIsStandard) {
  // The reference CRC of the test itself, on the usual check string.
  const std::string check = "123456789";
  ASSERT_EQ(Crc32(reinterpret_cast<const std::uint8_t*>(check.data()), check.size()), 0xCBF43926u);

  const Bytes file = BuildDriverFile();
  ASSERT_EQ(file.size(), kFileSize);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 6), "EGGDRV");
  EXPECT_EQ(Le16(file, kVersionAt), 1);
  EXPECT_EQ(file[kNameLengthAt], 7);
  EXPECT_EQ(std::string(file.begin() + kNameAt, file.begin() + kNameAt + 7), "SVGA256");
  EXPECT_EQ(file[kModeCountAt], 1);
  EXPECT_EQ(Le16(file, kModeWidthAt), 320);
  EXPECT_EQ(Le16(file, kModeHeightAt), 200);
  EXPECT_EQ(Le16(file, kModeColoursAt), 256);
  EXPECT_EQ(file[kModeNameLengthAt], 15);
  // Brown, entry 6, in DAC values.
  EXPECT_EQ(file[kPaletteAt + 18], 42);
  EXPECT_EQ(file[kPaletteAt + 19], 21);
  EXPECT_EQ(file[kPaletteAt + 20], 0);
  EXPECT_EQ(Le32(file, kCrcAt), Crc32(file.data(), kCrcAt));
}

TEST(DriverFile, CommittedFileIsWhatTheBuilderWrites) {
  const std::string path = std::string(EGGCATCH_DATA_DIR) + "/SVGA256.BGI";
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << "cannot open " << path;
  const Bytes committed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(committed, BuildDriverFile()) << "data/SVGA256.BGI is stale: rewrite it with mkdriver";
}

// Changes that a correct CRC still covers: the parser must read what the file
// says, not take the built file for granted.
TEST(DriverFile, ReadsModesAndPaletteFromTheFile) {
  Bytes file = BuildDriverFile();
  // Entry 1 made (1, 2, 3), and a second mode, 640 x 480 x 16, added.
  file[kPaletteAt + 3] = 1;
  file[kPaletteAt + 4] = 2;
  file[kPaletteAt + 5] = 3;
  file[kModeCountAt] = 2;
  const Bytes mode1 = {0x80, 0x02, 0xE0, 0x01, 16, 0, 3, 'V', 'G', 'A'};
  file.insert(file.begin() + kPaletteAt, mode1.begin(), mode1.end());
  Reseal(file);

  const std::optional<DriverInfo> info = Parse(file);
  ASSERT_TRUE(info.has_value());
  ASSERT_EQ(info->modes.size(), 2u);
  EXPECT_EQ(info->modes[1].width, 640);
  EXPECT_EQ(info->modes[1].height, 480);
  EXPECT_EQ(info->modes[1].colours, 16);
  EXPECT_EQ(info->modes[1].name, "VGA");
  EXPECT_EQ(info->palette[1], (Rgb{4, 8, 12}));
  EXPECT_EQ(info->palette[2], DefaultPalette()[2]);
}

TEST(DriverFile, EveryTruncationIsRejected) {
  const Bytes file = BuildDriverFile();
  for (std::size_t n = 0; n < file.size(); ++n) {
    EXPECT_FALSE(Parse(Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(n))))
        << "cut to " << n << " bytes";
  }
}

TEST(DriverFile, EveryDamagedByteIsRejected) {
  const Bytes file = BuildDriverFile();
  for (const std::uint8_t mask : std::initializer_list<std::uint8_t>{0x01, 0x80, 0xFF}) {
    for (std::size_t at = 0; at < file.size(); ++at) {
      Bytes damaged = file;
      damaged[at] ^= mask;
      EXPECT_FALSE(Parse(damaged)) << "byte " << at << " xor " << int{mask};
    }
  }
}

struct Damage {
  const char* what;
  std::function<void(Bytes&)> change;
  bool reseal;  // give the changed file a correct CRC again
};

TEST(DriverFile, DamagedAndForeignFilesAreRejected) {
  const std::vector<Damage> cases = {
      {"empty", [](Bytes& b) { b.clear(); }, false},
      {"PNG picture",
       [](Bytes& b) {
         b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
       },
       false},
      {"text file",
       [](Bytes& b) {
         const std::string t = "SVGA256 driver\r\n320 x 200 x 256\r\n";
         b.assign(t.begin(), t.end());
       },
       false},
      {"zeros of the right size", [](Bytes& b) { b.assign(kFileSize, 0); }, false},
      {"zeros of the right size, sealed", [](Bytes& b) { b.assign(kFileSize, 0); }, true},
      {"a byte after the CRC", [](Bytes& b) { b.push_back(0); }, false},
      {"a second CRC after the first",
       [](Bytes& b) {
         const std::uint32_t crc = Crc32(b.data(), b.size());
         for (int s = 0; s < 32; s += 8) b.push_back(static_cast<std::uint8_t>(crc >> s));
       },
       false},
      {"a byte between palette and CRC", [](Bytes& b) { b.insert(b.begin() + kCrcAt, 0); }, true},
      {"palette one entry short",
       [](Bytes& b) { b.erase(b.begin() + kCrcAt - 3, b.begin() + kCrcAt); }, true},
      {"signature changed", [](Bytes& b) { b[0] = 'X'; }, true},
      {"signature's CR made LF", [](Bytes& b) { b[6] = '\n'; }, true},
      {"version 0", [](Bytes& b) { Set16(b, kVersionAt, 0); }, true},
      {"version 2", [](Bytes& b) { Set16(b, kVersionAt, 2); }, true},
      {"driver name empty", [](Bytes& b) { b[kNameLengthAt] = 0; }, true},
      {"driver name longer than the file", [](Bytes& b) { b[kNameLengthAt] = 255; }, true},
      {"driver name in small letters", [](Bytes& b) { b[kNameAt] = 's'; }, true},
      {"driver name of nine characters",
       [](Bytes& b) {
         b[kNameLengthAt] = 9;
         b.insert(b.begin() + kNameAt, {'X', 'Y'});
       },
       true},
      {"no modes", [](Bytes& b) { b[kModeCountAt] = 0; }, true},
      {"two modes, one present", [](Bytes& b) { b[kModeCountAt] = 2; }, true},
      {"255 modes", [](Bytes& b) { b[kModeCountAt] = 255; }, true},
      {"mode 0 640 wide", [](Bytes& b) { Set16(b, kModeWidthAt, 640); }, true},
      {"mode 0 480 high", [](Bytes& b) { Set16(b, kModeHeightAt, 480); }, true},
      {"mode 0 with 16 colours", [](Bytes& b) { Set16(b, kModeColoursAt, 16); }, true},
      {"mode 0 with 65535 colours", [](Bytes& b) { Set16(b, kModeColoursAt, 0xFFFF); }, true},
      {"mode name empty", [](Bytes& b) { b[kModeNameLengthAt] = 0; }, true},
      {"mode name longer than the file", [](Bytes& b) { b[kModeNameLengthAt] = 255; }, true},
      {"mode name with a control character", [](Bytes& b) { b[kModeNameAt + 3] = '\t'; }, true},
      {"palette red beyond 63", [](Bytes& b) { b[kPaletteAt] = 64; }, true},
      {"palette blue 255 in the last entry", [](Bytes& b) { b[kCrcAt - 1] = 255; }, true},
  };
  for (const Damage& d : cases) {
    Bytes file = BuildDriverFile();
    d.change(file);
    if (d.reseal) Reseal(file);
    EXPECT_FALSE(Parse(file)) << d.what;
  }
}

// Random input, plain and behind a right signature, under the sanitizers:
// none may be taken, none may read out of bounds.
TEST(DriverFile, RandomInputIsRejected) {
  std::mt19937 random(20240611);
  const Bytes good = BuildDriverFile();
  for (int round = 0; round < 2000; ++round) {
    Bytes bytes(random() % (2 * kFileSize));
    for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(random());
    if (round % 2 == 1) {
      std::copy_n(good.begin(), std::min<std::size_t>(bytes.size(), kPaletteAt), bytes.begin());
    }
    EXPECT_FALSE(Parse(bytes)) << "round " << round;
  }
}

TEST(DefaultPalette, FirstSixteenAreTheTextModeColours) {
  const Rgb expected[16] = {
      {0, 0, 0},     {0, 0, 170},    {0, 170, 0},    {0, 170, 170},
      {170, 0, 0},   {170, 0, 170},  {170, 85, 0},   {170, 170, 170},
      {85, 85, 85},  {85, 85, 255},  {85, 255, 85},  {85, 255, 255},
      {255, 85, 85}, {255, 85, 255}, {255, 255, 85}, {255, 255, 255},
  };
  const Palette palette = DefaultPalette();
  for (std::size_t i = 0; i < 16; ++i) {
    EXPECT_EQ(palette[i], expected[i]) << "colour " << i;
  }
}

TEST(DefaultPalette, GreyRampWheelsAndBlackTail) {
  const Palette p = DefaultPalette();
  // 16-31: greys from black up to white, each lighter than the one before.
  EXPECT_EQ(p[16], (Rgb{0, 0, 0}));
  EXPECT_EQ(p[31], (Rgb{255, 255, 255}));
  for (std::size_t i = 16; i < 32; ++i) {
    EXPECT_TRUE(p[i].r == p[i].g && p[i].g == p[i].b) << "entry " << i << " is not grey";
    if (i > 16) {
      EXPECT_GT(p[i].r, p[i - 1].r) << "entry " << i;
    }
  }
  // The first wheel is the bright, full one: its corners are the pure hues.
  const struct {
    std::size_t index;
    Rgb colour;
  } corners[] = {
      {32, {0, 0, 255}},   {36, {255, 0, 255}}, {40, {255, 0, 0}},
      {44, {255, 255, 0}}, {48, {0, 255, 0}},   {52, {0, 255, 255}},
  };
  for (const auto& c : corners) EXPECT_EQ(p[c.index], c.colour) << "entry " << c.index;
  // Nine wheels of 24 different colours each, dimmer wheel by wheel within
  // each saturation.
  for (std::size_t i = 32; i < 248; ++i) {
    for (std::size_t j = 32; j < i; ++j)
      EXPECT_FALSE(p[i] == p[j]) << "entries " << j << " and " << i;
  }
  for (std::size_t wheel = 3; wheel < 9; ++wheel) {
    const Rgb& dim = p[32 + 24 * wheel + 8];  // the wheel's red corner
    const Rgb& bright = p[32 + 24 * (wheel - 3) + 8];
    EXPECT_LT(dim.r, bright.r) << "wheel " << wheel;
  }
  for (std::size_t i = 248; i < 256; ++i) EXPECT_EQ(p[i], (Rgb{0, 0, 0})) << "entry " << i;
}

}  // namespace
}  // namespace pc
