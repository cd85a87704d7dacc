// Bit files: what each byte of a picture file draws, where, and how a
// missing or failing file stops the program.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "bitfile/bitfile.h"
#include "support/game_fixture.h"

#include <graph.h>

namespace {

using testing_support::GameTest;

// An offset from the corner the picture is drawn at, in the table of BitCase; the clipping test
// stores absolute screen places in it instead.
struct Cell {
  int dx, dy;
  std::uint8_t colour;
};

struct BitCase {
  const char* what;
  std::string bytes;
  std::vector<Cell> painted;  // everything else keeps the field's colour 7
};

class BitFileTest : public GameTest {
 protected:
  // Draws `name` at (x, y) on a screen of colour 7 and returns the exit code.
  int Draw(std::int16_t x, std::int16_t y, const std::string& name) {
    // The bar covers the whole 320 by 200 screen first, so a cell the picture leaves alone still
    // reads 7 afterwards. The lambda copies its arguments.
    return RunAfterStartUp([=] {
      Bar(0, 0, 319, 199);
      DrawBitFile(x, y, name);
    });
  }
};

TEST_F(BitFileTest, EachByteDrawsOrMovesAsTheFormatSays) {
  // In "12X\r\n34" the X moves to column 0 of row 1, the two line-break bytes use up columns 0 and
  // 1, and so the 3 lands at (2, 1). Some strings are split in two because a hex escape would
  // otherwise swallow the digits after it.
  const BitCase cases[] = {
      {"empty file", "", {}},
      {"sixteen colours in a row",
       "0123456789ABCDEF",
       {{0, 0, 0},
        {1, 0, 1},
        {2, 0, 2},
        {3, 0, 3},
        {4, 0, 4},
        {5, 0, 5},
        {6, 0, 6},
        {7, 0, 7},
        {8, 0, 8},
        {9, 0, 9},
        {10, 0, 10},
        {11, 0, 11},
        {12, 0, 12},
        {13, 0, 13},
        {14, 0, 14},
        {15, 0, 15}}},
      {"X ends a row", "12X34", {{0, 0, 1}, {1, 0, 2}, {0, 1, 3}, {1, 1, 4}}},
      {"a space is an untouched cell", "1 2", {{0, 0, 1}, {2, 0, 2}}},
      {"lower-case a-f are no colours", "abcdef1", {{6, 0, 1}}},
      {"lower-case x and z end nothing", "x1z2", {{1, 0, 1}, {3, 0, 2}}},
      {"line-break bytes are cells", "12X\r\n34", {{0, 0, 1}, {1, 0, 2}, {2, 1, 3}, {3, 1, 4}}},
      {"Z ends the picture", "12Z34", {{0, 0, 1}, {1, 0, 2}}},
      {"Z first draws nothing", "Z12", {}},
      {"26 ends the picture",
       std::string("12\x1a"
                   "34"),
       {{0, 0, 1}, {1, 0, 2}}},
      {"26 first is a cell",
       std::string("\x1a"
                   "12"),
       {{1, 0, 1}, {2, 0, 2}}},
      {"the last row needs no X", "12X3", {{0, 0, 1}, {1, 0, 2}, {0, 1, 3}}},
      {"three X draw nothing", "XXX", {}},
      {"bytes of every kind",
       std::string("G\t!\xff"
                   "9"),
       {{4, 0, 9}}},
  };
  for (const BitCase& c : cases) {
    SCOPED_TRACE(c.what);
    folder_.Write("pic.bit", c.bytes);
    // A new machine for each case, so that neither the pixels nor the exit code of the one before
    // can carry over.
    NewMachine();
    ASSERT_EQ(Draw(100, 50, "pic.bit"), 0);
    // Copied only for its type and size: every pixel is then overwritten. As the whole screen is
    // compared, a stray pixel anywhere fails the case.
    pc::Screen expected = Screen();
    expected.pixels.fill(7);
    for (const Cell& cell : c.painted) expected.At(100 + cell.dx, 50 + cell.dy) = cell.colour;
    EXPECT_TRUE(Screen().pixels == expected.pixels);
  }
}

TEST_F(BitFileTest, NoClippingOfItsOwnAndSixteenBitCounters) {
  struct Case {
    const char* what;
    std::int16_t x, y;
    std::string bytes;
    std::vector<Cell> painted;  // absolute screen places
  };
  // From x = -2, the 1 and 2 fall at columns -2 and -1 and are lost, while the 3 and 4 show at 0
  // and 1. Past the right edge, columns 320 and 321 must not spill into the start of the next row.
  // A counter at 32767 steps to -32768, which is off the screen too.
  const Case cases[] = {
      {"running off the right edge", 318, 10, "1234", {{318, 10, 1}, {319, 10, 2}}},
      {"starting left of the screen", -2, 10, "1234", {{0, 10, 3}, {1, 10, 4}}},
      {"above the screen", 5, -1, "1X2", {{5, 0, 2}}},
      {"below the screen", 5, 199, "1X2", {{5, 199, 1}}},
      {"the column wraps past 32767", 32767, 10, "12", {}},
      {"the row wraps past 32767", 10, 32767, "1X2", {}},
      {"far off to the left", -32768, 0, "1", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    folder_.Write("pic.bit", c.bytes);
    NewMachine();
    ASSERT_EQ(Draw(c.x, c.y, "pic.bit"), 0);
    pc::Screen expected = Screen();
    expected.pixels.fill(7);
    for (const Cell& cell : c.painted) expected.At(cell.dx, cell.dy) = cell.colour;
    EXPECT_TRUE(Screen().pixels == expected.pixels);
  }
}

TEST_F(BitFileTest, AnEmptyNameOpensNothing) {
  ASSERT_EQ(Draw(0, 0, ""), 0);
  // No message and exit code 0 tell this apart from a missing file, which stops with code 2.
  EXPECT_EQ(M().face.Text(), "");
}

TEST_F(BitFileTest, OnlyTheFirst79CharactersOfANameAreUsed) {
  const std::string name79 = std::string(75, 'n') + ".bit";  // 79 characters
  folder_.Write(name79, "5");
  // The name passed has 84 characters; if the last five counted, no such file would be found and
  // the run would end with code 2.
  ASSERT_EQ(Draw(3, 4, name79 + "extra"), 0);
  EXPECT_EQ(Screen().At(3, 4), 5);
}

TEST_F(BitFileTest, EveryDrawingReadsTheFileAgain) {
  folder_.Write("pic.bit", "1");
  std::uint8_t first = 0;
  ASSERT_EQ(RunAfterStartUp([&] {
              DrawBitFile(0, 100, "pic.bit");
              // Read between the two drawings, since the second one paints over the same pixel.
              first = M().machine.Graphics().screen().At(0, 100);
              folder_.Write("pic.bit", "2");
              DrawBitFile(0, 100, "pic.bit");
            }),
            0);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(Screen().At(0, 100), 2);
}

TEST_F(BitFileTest, AMissingFileStopsWithCode2AndKeepsWhatWasDrawn) {
  folder_.Write("first.bit", "44");
  const int code = RunAfterStartUp([] {
    DrawBitFile(10, 100, "first.bit");
    DrawBitFile(20, 100, "missing.bit");
    PutPixel(30, 100, 1);  // never reached
  });
  EXPECT_EQ(code, 2);
  // The address in the message is matched only by its shape, four hex digits on each side, but the
  // rest of the text must be exact.
  EXPECT_TRUE(std::regex_match(M().face.Text(),
                               std::regex("Runtime error 002 at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n")))
      << M().face.Text();
  EXPECT_EQ(Screen().At(10, 100), 4);
  EXPECT_EQ(Screen().At(11, 100), 4);
  EXPECT_NE(Screen().At(30, 100), 1);
}

// Host files that fail the read after a number of bytes.
class FailingFiles final : public pc::HostFiles {
 public:
  // The budget of good bytes is shared by all handles, not counted per file. `real` is held by
  // reference and must outlive this object.
  FailingFiles(pc::HostFiles& real, std::size_t goodBytes) : real_(real), left_(goodBytes) {}
  int Open(std::string_view name) override { return real_.Open(name); }
  long Read(int handle, std::uint8_t* buffer, std::size_t size) override {
    // The negated error number: the test below expects it back as exit code 100.
    if (left_ == 0) return -100;
    // Cut to what is left of the budget, so the read that reaches the limit still delivers its
    // bytes and only the next one fails.
    const long n = real_.Read(handle, buffer, std::min(size, left_));
    if (n > 0) left_ -= static_cast<std::size_t>(n);
    return n;
  }
  void Close(int handle) override { real_.Close(handle); }

 private:
  pc::HostFiles& real_;
  std::size_t left_;
};

TEST_F(BitFileTest, AReadErrorMidFileStopsWithCode100AfterThePixelsBeforeIt) {
  const std::string row(300, '3');
  folder_.Write("big.bit", row + "X" + std::string(300, '4'));
  // Reads of the start-up's pictures pass; this file fails after 301 bytes.
  pc::PosixFiles real(folder_.path().string());
  // 300 digits and the X make 301 bytes, so the failure comes just before the first 4 of the
  // second row.
  FailingFiles failing(real, 301);
  const int code = RunAfterStartUp([&] {
    // Switched inside the run, after the start-up, so the pictures loaded there don't use up the
    // budget.
    M().face.UseFiles(failing);
    DrawBitFile(0, 100, "big.bit");
  });
  EXPECT_EQ(code, 100);
  EXPECT_NE(M().face.Text().find("Runtime error 100 at "), std::string::npos);
  // Both ends of the first row are there, so every byte before the error was used; the second row
  // never began.
  EXPECT_EQ(Screen().At(0, 100), 3);
  EXPECT_EQ(Screen().At(299, 100), 3);
  EXPECT_NE(Screen().At(0, 101), 4);
}

TEST_F(BitFileTest, AFolderNamedLikeAPictureStopsWithCode5) {
  std::filesystem::create_directory(folder_.path() / "dir.bit");
  // The name exists but can't be opened as a file, hence 5 and not the 2 of a missing one.
  EXPECT_EQ(Draw(0, 0, "dir.bit"), 5);
  EXPECT_NE(M().face.Text().find("Runtime error 005 at "), std::string::npos);
}

}  // namespace
