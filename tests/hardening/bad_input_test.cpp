// Bad inputs on the headless machine, each as a table of cases: pictures
// missing, folders, failing or vanishing in the middle of a game; driver
// files that are no use; no display; pictures far off the screen and past
// the 16-bit column and row; long names; files of byte 26 and files that
// end at the reader's block edges; a 100 MB picture drawn in constant
// memory; key storms during a fanfare and a tune; Ctrl-Break at every
// stage.  Never a crash; always the stop, the screen and the exit code that
// the run-time and the graphics library give.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "bitfile/bitfile.h"
#include "game/game.h"
#include "pc/machine/driver_file.h"
#include "support/bit_model.h"
#include "support/epilogue.h"
#include "support/game_fixture.h"
#include "support/players.h"

#include <graph.h>
#include <system.h>

namespace {

using pc::MachineTime;
using testing_support::Ending;
using testing_support::GameTest;

const std::vector<std::string> kPictures = {
    "backgrnd.bit", "wolf01.bit",   "wolf02.bit", "arm01.bit", "arm02.bit",
    "arm03.bit",    "arm04.bit",    "egg01.bit",  "egg02.bit", "egg03.bit",
    "egg04.bit",    "breakegg.bit", "chicken.bit"};

const std::string kBgiMessage = "BGI Error: Graphics not initialized (use InitGraph)\r\n";

std::string RunErrorPattern(int code) {
  char prefix[32];
  std::snprintf(prefix, sizeof prefix, "Runtime error %03d at ", code);
  return std::string(prefix) + "[0-9A-F]{4}:[0-9A-F]{4}\\.\r\n";
}

std::span<const std::uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// What the machine showed when a file was first asked for.
struct FirstOpen {
  MachineTime at{};
  pc::Screen screen;
  std::vector<pc::ToneSegment> tones;
};

// Host files that pass every call on and note, for each name, the machine's
// state at its first opening.
class WatchedFiles final : public pc::HostFiles {
 public:
  WatchedFiles(pc::HostFiles& real, pc::HeadlessMachine& m) : real_(real), m_(m) {}
  int Open(std::string_view name) override {
    const std::string key(name);
    if (!first.count(key)) {
      // As the stop of a failed opening hands the face what waits.
      m_.machine.Settle();
      first[key] = FirstOpen{m_.machine.Now(), m_.machine.Graphics().screen(), m_.face.Tones()};
    }
    return real_.Open(name);
  }
  long Read(int handle, std::uint8_t* buffer, std::size_t size) override {
    return real_.Read(handle, buffer, size);
  }
  void Close(int handle) override { real_.Close(handle); }
  std::map<std::string, FirstOpen> first;

 private:
  pc::HostFiles& real_;
  pc::HeadlessMachine& m_;
};

// Host files with faults on one name: the open fails with a DOS code, or
// the reads fail (code 100) once `goodBytes` have been handed out, or every
// read hands out at most `chunk` bytes.
struct FileFault {
  std::string name;
  int openError = 0;
  long goodBytes = -1;
  std::size_t chunk = 0;
  // Fault only from this opening of the name on (1 = the first).
  int fromOpening = 1;
};

class FaultyFiles final : public pc::HostFiles {
 public:
  FaultyFiles(pc::HostFiles& real, FileFault fault) : real_(real), fault_(std::move(fault)) {}
  int Open(std::string_view name) override {
    const bool faulty = name == fault_.name && ++openings_ >= fault_.fromOpening;
    if (faulty && fault_.openError) return -fault_.openError;
    const int handle = real_.Open(name);
    if (handle >= 0 && faulty) left_[handle] = fault_.goodBytes;
    return handle;
  }
  long Read(int handle, std::uint8_t* buffer, std::size_t size) override {
    const auto it = left_.find(handle);
    if (it == left_.end()) return real_.Read(handle, buffer, size);
    if (fault_.chunk) size = std::min(size, fault_.chunk);
    if (it->second >= 0) {
      if (it->second == 0) return -100;
      size = std::min(size, static_cast<std::size_t>(it->second));
    }
    const long n = real_.Read(handle, buffer, size);
    if (n > 0 && it->second >= 0) it->second -= n;
    return n;
  }
  void Close(int handle) override {
    left_.erase(handle);
    real_.Close(handle);
  }

 private:
  pc::HostFiles& real_;
  FileFault fault_;
  int openings_ = 0;
  std::map<int, long> left_;
};

// The player of the picture tables: catches two eggs, then misses every
// egg, so that every picture of the game is drawn before the loss.
testing_support::PlayerStyle PictureDrivingStyle() {
  testing_support::PlayerStyle style;
  style.skill = 1.0;
  style.missFromScore = 2;
  return style;
}
constexpr std::uint64_t kPlayerSeed = 7;

class BadInputTest : public GameTest {
 protected:
  // A fresh machine on the folder with the driving player at its keys.
  pc::HeadlessMachine& NewPlayedMachine(
      testing_support::PlayerStyle style = PictureDrivingStyle()) {
    NewMachine({9, 15, 30, 0});
    player_ = std::make_unique<testing_support::Player>(M().face, style, kPlayerSeed);
    M().face.onCollect = [this](MachineTime now) { (*player_)(now); };
    return M();
  }

  // The reference game with every file in place: the state at each file's
  // first opening.
  std::map<std::string, FirstOpen> ReferenceGame() {
    NewPlayedMachine();
    pc::PosixFiles real(folder_.path().string());
    WatchedFiles watched(real, M());
    M().face.UseFiles(watched);
    EXPECT_EQ(RunGame(), 0);
    EXPECT_EQ(game.misses, 4);
    return watched.first;
  }

  // Draws `bytes` at (x, y) on a screen cleared to colour 7; returns the
  // exit code, and the screen the model expects in `expected`.
  int DrawOnField(std::int16_t x, std::int16_t y, const std::string& name, pc::Screen& expected) {
    const int code = RunAfterStartUp([=] {
      Bar(0, 0, 319, 199);
      DrawBitFile(x, y, name);
    });
    expected = Screen();
    expected.pixels.fill(7);
    return code;
  }

  std::unique_ptr<testing_support::Player> player_;
};

// --- Pictures that cannot be read, in a game -------------------------------

TEST_F(BadInputTest, APictureMissingOrAFolderStopsTheGameWhenItIsFirstDrawn) {
  for (const bool real : {false, true}) {
    if (real) {
      if (!std::filesystem::exists(std::filesystem::path(EGGCATCH_DATA_DIR) / "backgrnd.bit")) {
        std::printf("data/ holds no pictures yet: the table ran with marker pictures only\n");
        continue;
      }
      folder_.UseRealPictures();
    }
    const std::map<std::string, FirstOpen> reference = ReferenceGame();
    for (const std::string& name : kPictures)
      ASSERT_TRUE(reference.count(name)) << name << " never drawn";

    struct Case {
      const char* how;
      int code;
    };
    const std::vector<Case> kinds = {{"missing", 2}, {"a folder", 5}};
    std::string firstMessage;
    for (const Case& kind : kinds) {
      for (const std::string& name : kPictures) {
        SCOPED_TRACE(name + " " + kind.how + (real ? " (real pictures)" : " (marker pictures)"));
        const std::string saved = [&] {
          std::ifstream in(folder_.path() / name, std::ios::binary);
          return std::string(std::istreambuf_iterator<char>(in), {});
        }();
        folder_.Remove(name);
        if (kind.code == 5) std::filesystem::create_directory(folder_.path() / name);
        NewPlayedMachine();
        const int code = RunGame();
        std::filesystem::remove(folder_.path() / name);
        folder_.Write(name, saved);

        const FirstOpen& at = reference.at(name);
        EXPECT_EQ(code, kind.code);
        EXPECT_TRUE(std::regex_match(M().face.Text(), std::regex(RunErrorPattern(kind.code))))
            << M().face.Text();
        // The stop comes at the instant of the opening, with the screen as
        // the game had drawn it up to then, still in graphics mode, shown,
        // and no tune after the sounds before it.
        EXPECT_EQ(M().machine.Now(), at.at);
        EXPECT_TRUE(Screen().pixels == at.screen.pixels);
        EXPECT_TRUE(M().face.LastFrame().pixels == at.screen.pixels);
        EXPECT_TRUE(M().machine.Graphics().Active());
        EXPECT_TRUE(M().face.DisplayOpen());
        ASSERT_EQ(M().face.Tones().size(), at.tones.size());
        for (std::size_t i = 0; i < at.tones.size(); ++i) {
          EXPECT_EQ(M().face.Tones()[i].start, at.tones[i].start);
          EXPECT_EQ(M().face.Tones()[i].length, at.tones[i].length);
        }
        // Every opening fails at the same place of the program.
        if (kind.code == 2) {
          if (firstMessage.empty()) firstMessage = M().face.Text();
          EXPECT_EQ(M().face.Text(), firstMessage);
        }
      }
    }
  }
}

// --- Pictures that fail or vanish while the game reads them ----------------

TEST_F(BadInputTest, APictureThatFailsOrVanishesMidGameStopsWithItsCode) {
  // A wolf of 20 x 12 cells so that a read can fail inside it.
  std::string wolf;
  for (int r = 0; r < 12; ++r) wolf += std::string(20, "0123456789ABCDEF"[r]) + "X";
  folder_.Write("wolf02.bit", wolf);
  const std::map<std::string, FirstOpen> reference = ReferenceGame();
  ASSERT_TRUE(reference.count("wolf02.bit"));
  ASSERT_TRUE(reference.count("egg03.bit"));

  struct Case {
    const char* what;
    FileFault fault;
    int code;
    std::size_t bytesDrawn;  // of wolf02.bit, at (160, 81); else nothing
  };
  const std::vector<Case> cases = {
      {"the first read fails", {"wolf02.bit", 0, 0}, 100, 0},
      {"a read fails after 100 bytes", {"wolf02.bit", 0, 100}, 100, 100},
      {"a read fails after the last byte",
       {"wolf02.bit", 0, static_cast<long>(wolf.size())},
       100,
       wolf.size()},
      {"no free handle", {"wolf02.bit", 4}, 4, 0},
      {"path not found", {"egg03.bit", 3}, 3, 0},
      {"access denied", {"egg03.bit", 5}, 5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewPlayedMachine();
    pc::PosixFiles real(folder_.path().string());
    FaultyFiles faulty(real, c.fault);
    M().face.UseFiles(faulty);
    EXPECT_EQ(RunGame(), c.code);
    EXPECT_TRUE(std::regex_match(M().face.Text(), std::regex(RunErrorPattern(c.code))))
        << M().face.Text();
    const FirstOpen& at = reference.at(c.fault.name);
    EXPECT_EQ(M().machine.Now(), at.at);
    pc::Screen expected = at.screen;
    testing_support::ModelDrawBitFile(expected, 160, 81, Bytes(wolf.substr(0, c.bytesDrawn)));
    EXPECT_TRUE(Screen().pixels == expected.pixels);
    EXPECT_TRUE(M().face.DisplayOpen());
  }

  // A picture deleted after its first drawing stops the game at the next.
  NewPlayedMachine();
  bool deleted = false;
  M().face.onCollect = [&](MachineTime now) {
    if (!deleted && game.eggStep[1] + game.eggStep[2] + game.eggStep[3] + game.eggStep[4] > 0) {
      folder_.Remove("egg01.bit");
      deleted = true;
    }
    (*player_)(now);
  };
  EXPECT_EQ(RunGame(), 2);
  EXPECT_TRUE(deleted);
  EXPECT_TRUE(std::regex_match(M().face.Text(), std::regex(RunErrorPattern(2)))) << M().face.Text();
  EXPECT_TRUE(M().face.DisplayOpen());
}

// --- The driver file and the display ---------------------------------------

// The good driver file with one byte changed and its checksum made right
// again: a well-formed file that says something else.
std::string Resealed(std::size_t offset, std::uint8_t value) {
  std::vector<std::uint8_t> d = pc::BuildDriverFile();
  d[offset] = value;
  d.resize(d.size() - 4);
  const std::uint32_t crc = pc::Crc32(d);
  for (int i = 0; i < 4; ++i) d.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
  return std::string(d.begin(), d.end());
}

TEST_F(BadInputTest, ADriverFileOfNoUseOrNoDisplayStopsAtTheFirstDrawingWithTheBgiMessage) {
  const std::vector<std::uint8_t> good = pc::BuildDriverFile();
  const std::string goodText(good.begin(), good.end());
  // Offsets in the file as built: version at 8, name "SVGA256" at 11, the
  // first mode's width at 19.
  ASSERT_EQ(goodText.substr(11, 7), "SVGA256");
  std::string executable;
  {
    std::ifstream in("/proc/self/exe", std::ios::binary);
    executable.assign(std::istreambuf_iterator<char>(in), {});
  }
  struct Case {
    const char* what;
    enum { Bytes, Missing, Folder, NoDisplay } kind;
    std::string bytes;
  };
  std::string flipped = goodText;
  flipped[500] = static_cast<char>(flipped[500] ^ 0x01);
  const std::vector<Case> cases = {
      {"missing", Case::Missing, ""},
      {"empty", Case::Bytes, ""},
      {"truncated to its signature", Case::Bytes, goodText.substr(0, 8)},
      {"truncated to half", Case::Bytes, goodText.substr(0, goodText.size() / 2)},
      {"one byte short", Case::Bytes, goodText.substr(0, goodText.size() - 1)},
      {"one byte too many", Case::Bytes, goodText + '\0'},
      {"one bit flipped", Case::Bytes, flipped},
      {"a picture renamed", Case::Bytes, std::string(320, '7') + "X"},
      {"a program renamed", Case::Bytes, executable},
      {"another driver's file", Case::Bytes, Resealed(17, '7')},  // SVGA257
      {"a later format version", Case::Bytes, Resealed(8, 2)},
      {"mode 0 of another size", Case::Bytes, Resealed(19, 0x80)},
      {"a folder", Case::Folder, ""},
      {"no display", Case::NoDisplay, goodText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    folder_.Remove("SVGA256.BGI");
    if (c.kind == Case::Bytes || c.kind == Case::NoDisplay) folder_.Write("SVGA256.BGI", c.bytes);
    if (c.kind == Case::Folder) std::filesystem::create_directory(folder_.path() / "SVGA256.BGI");
    pc::HeadlessConfig config;
    config.folder = folder_.path().string();
    config.display = c.kind != Case::NoDisplay;
    machine_ = std::make_unique<pc::HeadlessMachine>(config);
    EXPECT_EQ(RunGame(), 1);
    EXPECT_EQ(M().face.Text(), kBgiMessage);
    EXPECT_EQ(M().face.DisplayOpens(), 0);
    EXPECT_TRUE(M().face.Tones().empty());
    std::filesystem::remove_all(folder_.path() / "SVGA256.BGI");
  }
  // With the background missing too, its file error comes first.
  folder_.Remove("backgrnd.bit");
  NewMachine();
  EXPECT_EQ(RunGame(), 2);
  EXPECT_TRUE(std::regex_match(M().face.Text(), std::regex(RunErrorPattern(2)))) << M().face.Text();
}

// --- Pictures far off the screen -------------------------------------------

std::string Rows(int rows, std::size_t width, char colour) {
  std::string s;
  for (int r = 0; r < rows; ++r) s += std::string(width, colour) + "X";
  return s;
}

TEST_F(BadInputTest, PicturesFarOffTheScreenAndPastTheSixteenBitColumnAndRowAreClipped) {
  // A row of more than 65536 cells: its column runs past 32767 to -32768
  // and on round to the screen again.
  const std::string wideRow = std::string(65536, '1') + std::string(330, '2');
  // More than 65536 rows: the row does the same.
  const std::string tallPicture = Rows(65536, 3, '3') + Rows(210, 3, '4');
  struct Case {
    const char* what;
    std::int16_t x, y;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"far to the left", -5000, 50, Rows(5, 300, '1')},
      {"far to the right", 5000, 50, Rows(5, 300, '1')},
      {"far above", 50, -5000, Rows(300, 5, '1')},
      {"far below", 50, 5000, Rows(300, 5, '1')},
      {"at the top left corner of the 16-bit plane", -32768, -32768, Rows(3, 3, '5')},
      {"at the bottom right corner of the 16-bit plane", 32767, 32767, Rows(3, 3, '5')},
      {"at the bottom left corner", -32768, 32767, Rows(3, 3, '5')},
      {"at the top right corner", 32767, -32768, Rows(3, 3, '5')},
      {"over every edge at once", -10, -10, Rows(220, 340, '6')},
      {"across the left edge", -3, 20, Rows(4, 6, '9')},
      {"across the bottom edge", 20, 197, Rows(6, 4, '9')},
      {"a row past the 16-bit column from 0", 0, 10, wideRow},
      {"a row past the 16-bit column from 32767", 32767, 10, std::string(32769 + 20, 'A')},
      {"a row past the 16-bit column from -32768", -32768, 10, std::string(32768 + 20, 'B')},
      {"rows past the 16-bit row from 0", 100, 0, tallPicture},
      {"rows past the 16-bit row from 32767", 100, 32767, Rows(32769 + 5, 2, 'C')},
      {"rows past the 16-bit row from -32768", 100, -32768, Rows(32768 + 5, 2, 'D')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    folder_.Write("far.bit", c.bytes);
    NewMachine();
    pc::Screen expected;
    ASSERT_EQ(DrawOnField(c.x, c.y, "far.bit", expected), 0);
    testing_support::ModelDrawBitFile(expected, c.x, c.y, Bytes(c.bytes));
    EXPECT_TRUE(Screen().pixels == expected.pixels);
    EXPECT_EQ(M().face.Text(), "");
  }
  // The model itself on the wrapping rows: the second lap of the wide row
  // lands on the screen's row 10 from its left edge.
  pc::Screen s;
  testing_support::ModelDrawBitFile(s, 0, 10, Bytes(wideRow));
  EXPECT_EQ(s.At(0, 10), 2);
  EXPECT_EQ(s.At(319, 10), 2);
  EXPECT_EQ(s.At(0, 11), 0);
}

// --- Names -----------------------------------------------------------------

TEST_F(BadInputTest, OnlyTheFirst79CharactersOfAPictureNameAreUsed) {
  const std::string name79 = std::string(75, 'n') + ".bit";
  const std::string name80 = std::string(76, 'm') + ".bit";
  folder_.Write(name79, "5");
  folder_.Write(name80, "6");  // its first 79 characters name no file
  folder_.Write(name80.substr(0, 79), "4");
  folder_.Write(std::string(79, 'k'), "3");
  folder_.Write(std::string(76, 'q') + ".bit", "6");  // its first 79 name no file
  std::filesystem::create_directory(folder_.path() / "sub");
  folder_.Write("sub/pic.bit", "2");
  struct Case {
    const char* what;
    std::string name;
    int code;
    int colour;  // at (3, 4), if drawn
  };
  const std::vector<Case> cases = {
      {"79 characters", name79, 0, 5},
      {"80 characters: the first 79 are opened", name80, 0, 4},
      {"80 characters of a file not found by its 79", std::string(76, 'q') + ".bit", 2, -1},
      {"79 characters and an 80th", name79 + "x", 0, 5},
      {"255 characters", std::string(79, 'k') + std::string(176, 'j'), 0, 3},
      {"a DOS folder separator", "sub\\pic.bit", 0, 2},
      {"a folder that does not exist", "nosuch\\pic.bit", 3, -1},
      {"a file taken for a folder", "sub\\pic.bit\\x", 3, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewMachine();
    pc::Screen expected;
    EXPECT_EQ(DrawOnField(3, 4, c.name, expected), c.code);
    if (c.code == 0) {
      EXPECT_EQ(Screen().At(3, 4), c.colour);
      EXPECT_EQ(M().face.Text(), "");
    } else {
      EXPECT_TRUE(std::regex_match(M().face.Text(), std::regex(RunErrorPattern(c.code))))
          << M().face.Text();
    }
  }
}

// --- Byte 26 and the reader's block edges ----------------------------------

TEST_F(BadInputTest, FilesOfByte26AndFilesEndingAtTheReadersBlockEdgesDrawWhatTheyHold) {
  // Rows of 99 cells: any offset falls at a different place in a row.
  auto rows = [](std::size_t size) {
    std::string s;
    for (std::size_t i = 0; i < size; ++i) s += (i % 100 == 99) ? 'X' : "123456789ABCDEF"[i % 15];
    return s;
  };
  const std::size_t block = TextFile::kBufferSize;
  auto with26At = [&](std::size_t size, std::size_t at) {
    std::string s = rows(size);
    s[at] = 26;
    return s;
  };
  struct Case {
    const char* what;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"one byte 26", std::string(1, 26)},
      {"twenty-six bytes 26", std::string(26, 26)},
      {"twenty-six colour bytes", std::string("0123456789ABCDEF0123456789")},
      {"two colours and twenty-four bytes 26", "12" + std::string(24, 26)},
      {"a byte 26 first, then colours", std::string(1, 26) + "12345"},
      {"a byte 26 last", "12345" + std::string(1, 26)},
      {"one block", rows(block)},
      {"one block and a byte", rows(block + 1)},
      {"a byte short of a block", rows(block - 1)},
      {"two blocks and a bit", rows(2 * block + 7)},
      {"a byte 26 as a block's last byte", with26At(2 * block, block - 1)},
      {"a byte 26 as the next block's first byte", with26At(2 * block, block)},
      {"a byte 26 as the file's last byte, at a block's end", with26At(block, block - 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    folder_.Write("p.bit", c.bytes);
    NewMachine();
    pc::Screen expected;
    ASSERT_EQ(DrawOnField(5, 5, "p.bit", expected), 0);
    testing_support::ModelDrawBitFile(expected, 5, 5, Bytes(c.bytes));
    EXPECT_TRUE(Screen().pixels == expected.pixels);
  }
  // The model's reading of the first cases, from the file format.
  pc::Screen s;
  s.pixels.fill(7);
  testing_support::ModelDrawBitFile(s, 5, 5, Bytes("12" + std::string(24, 26)));
  EXPECT_EQ(s.At(5, 5), 1);
  EXPECT_EQ(s.At(6, 5), 2);
  EXPECT_EQ(s.At(7, 5), 7);
}

TEST_F(BadInputTest, ReadsThatFailOrComeInDribsFromTheHostGiveTheirCodeOrTheSamePicture) {
  std::string bytes;
  for (int i = 0; i < 3 * 4096; ++i) bytes += (i % 200 == 199) ? 'X' : "0123456789ABCDEF"[i % 16];
  folder_.Write("p.bit", bytes);
  struct Case {
    const char* what;
    FileFault fault;
    int code;
    std::size_t drawn;  // bytes that reach the screen
  };
  const std::size_t block = TextFile::kBufferSize;
  const std::vector<Case> cases = {
      {"the first read fails", {"p.bit", 0, 0}, 100, 0},
      {"a read fails after one byte", {"p.bit", 0, 1}, 100, 1},
      {"the read ahead of the end test fails at a block's end",
       {"p.bit", 0, static_cast<long>(block)},
       100,
       block},
      {"a read fails a byte into the second block",
       {"p.bit", 0, static_cast<long>(block + 1)},
       100,
       block + 1},
      {"reads of one byte each", {"p.bit", 0, -1, 1}, 0, bytes.size()},
      {"reads of 7 bytes each", {"p.bit", 0, -1, 7}, 0, bytes.size()},
      {"the open fails: path not found", {"p.bit", 3}, 3, 0},
      {"the open fails: no free handle", {"p.bit", 4}, 4, 0},
      {"the open fails: access denied", {"p.bit", 5}, 5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewMachine();
    pc::PosixFiles real(folder_.path().string());
    FaultyFiles faulty(real, c.fault);
    M().face.UseFiles(faulty);
    pc::Screen expected;
    EXPECT_EQ(DrawOnField(0, 0, "p.bit", expected), c.code);
    testing_support::ModelDrawBitFile(expected, 0, 0, Bytes(bytes.substr(0, c.drawn)));
    EXPECT_TRUE(Screen().pixels == expected.pixels);
    if (c.code != 0) {
      EXPECT_TRUE(std::regex_match(M().face.Text(), std::regex(RunErrorPattern(c.code))))
          << M().face.Text();
    }
  }
}

TEST_F(BadInputTest, EveryPictureAByte26MakesAGameThatDrawsNothingAndEndsWell) {
  for (const std::string& name : kPictures) folder_.Write(name, std::string(1, 26));
  NewMachine();
  M().face.PressAt(pc::Milliseconds(20'000), pc::HostKeyEvent{pc::HostKey::Escape});
  EXPECT_EQ(RunGame(), 0);
  const Ending ending = game.misses > 3 ? Ending::Loss : Ending::Esc;
  EXPECT_EQ(testing_support::CheckEpilogue(M().face.TerminalUtf8(), ending), "");
  // Nothing but the bars and the texts of the game reached the screen.
  std::set<int> colours(M().face.LastFrame().pixels.begin(), M().face.LastFrame().pixels.end());
  EXPECT_TRUE(colours.size() <= 3 && !colours.count(1) && !colours.count(3)) << colours.size();
}

// --- A picture of 100 MB ----------------------------------------------------

// Runs `body` in a child process; returns its exit status and the child's
// peak resident memory in kilobytes.
std::pair<int, long> InChild(const std::function<int()>& body) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) _exit(body());
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), usage.ru_maxrss};
}

TEST_F(BadInputTest, AHundredMegabytePictureIsDrawnInConstantMemory) {
  // Rows of 320 cells; row r is colour (r / 65536 + r) mod 16, so every lap
  // of the 16-bit row over the screen leaves its own stripes.
  constexpr std::size_t kSize = 100u * 1024 * 1024;
  constexpr std::size_t kRowBytes = 321;
  {
    std::ofstream out(folder_.path() / "huge.bit", std::ios::binary);
    std::string row(kRowBytes, 'X');
    for (std::size_t r = 0, written = 0; written < kSize; ++r) {
      std::fill(row.begin(), row.end() - 1, "0123456789ABCDEF"[(r / 65536 + r) % 16]);
      const std::size_t n = std::min(kRowBytes, kSize - written);
      out.write(row.data(), static_cast<std::streamsize>(n));
      written += n;
    }
  }
  ASSERT_EQ(std::filesystem::file_size(folder_.path() / "huge.bit"), kSize);
  folder_.Write("small.bit", std::string(320, '5') + "X");

  auto draw = [&](const char* name) {
    return InChild([&, name] {
      NewMachine();
      pc::Screen expected;
      if (DrawOnField(0, 0, name, expected) != 0) return 1;
      // The last lap that reaches screen row y wrote it.
      const std::size_t fullRows = kSize / kRowBytes;
      for (int y = 0; y < pc::Screen::kHeight; ++y) {
        std::size_t r = static_cast<std::size_t>(y);
        if (std::string(name) == "huge.bit") {
          while (r + 65536 < fullRows) r += 65536;
        }
        const std::uint8_t want = std::string(name) == "huge.bit"
                                      ? static_cast<std::uint8_t>((r / 65536 + r) % 16)
                                      : (y == 0 ? 5 : 7);
        for (int x = 0; x < pc::Screen::kWidth; ++x) {
          if (Screen().At(x, y) != want) return 2;
        }
      }
      return 0;
    });
  };
  const auto [smallCode, smallPeak] = draw("small.bit");
  const auto [hugeCode, hugePeak] = draw("huge.bit");
  EXPECT_EQ(smallCode, 0);
  EXPECT_EQ(hugeCode, 0) << "1: the drawing stopped, 2: the screen differs";
  std::printf("peak resident memory: %ld kB drawing a row, %ld kB drawing 100 MB\n", smallPeak,
              hugePeak);
  EXPECT_LT(hugePeak - smallPeak, 4 * 1024);
}

// --- Key storms ------------------------------------------------------------

struct Window {
  MachineTime from{-1}, to{-1};
};

// The fanfare in a record of tones: three pairs of 100 ms chirps, then a
// pause of 100 ms and one of 1000 ms.
Window FindFanfare(const std::vector<pc::ToneSegment>& tones) {
  for (std::size_t i = 0; i + 5 < tones.size(); ++i) {
    bool match = true;
    for (std::size_t k = 0; k < 6; ++k) {
      match = match && tones[i + k].divisor == 1193181u / (k % 2 ? 700 : 1000) &&
              tones[i + k].length == pc::Milliseconds(100);
    }
    if (match) return {tones[i].start, tones[i + 5].start + pc::Milliseconds(100 + 100 + 1000)};
  }
  return {};
}

TEST_F(BadInputTest, KeyStormsDuringTheFanfareAndTheTuneFillTheBufferToFifteenAndNoFurther) {
  // The reference: a good player to 200, who then lets every egg fall.
  testing_support::PlayerStyle style;
  style.missFromScore = 200;
  NewPlayedMachine(style);
  ASSERT_EQ(RunGame(), 0);
  ASSERT_EQ(game.score, 200);
  const std::vector<pc::ToneSegment> reference = M().face.Tones();
  const MachineTime referenceEnd = M().machine.Now();
  const Window fanfare = FindFanfare(reference);
  ASSERT_GE(fanfare.from, MachineTime::zero());
  // The loss tune: its first pause of 500 ms starts the ending.
  const Window tune{referenceEnd - pc::Milliseconds(500 + 90 + 700 + 500), referenceEnd};

  struct Case {
    const char* what;
    Window window;
    int keys;
  };
  const std::vector<Case> cases = {
      {"5000 keys during the fanfare", fanfare, 5000},
      {"3000 keys during the loss tune", tune, 3000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewMachine({9, 15, 30, 0});
    player_ = std::make_unique<testing_support::Player>(M().face, style, kPlayerSeed);
    // The capital letters G, O, Q, I over and over, evenly over the window
    // (its last millisecond left out).
    static constexpr char32_t kLetters[4] = {'G', 'O', 'Q', 'I'};
    const MachineTime span = c.window.to - c.window.from - pc::Milliseconds(1);
    for (int i = 0; i < c.keys; ++i) {
      M().face.PressAt(c.window.from + span * i / c.keys,
                       pc::HostKeyEvent{pc::HostKey::Character, kLetters[i % 4]});
    }
    std::size_t mostKeys = 0, keysAtWindowEnd = 0;
    std::vector<int> posesAfter;  // the wolf's positions after the window, as they change
    M().face.onCollect = [&](MachineTime now) {
      mostKeys = std::max(mostKeys, M().machine.Bios().Size());
      if (now >= c.window.to && (posesAfter.empty() || posesAfter.back() != game.wolfPos)) {
        posesAfter.push_back(game.wolfPos);
      }
      if (now < c.window.to) keysAtWindowEnd = M().machine.Bios().Size();
      // The player leaves the keyboard to the storm.
      if (now < c.window.from) (*player_)(now);
    };
    EXPECT_EQ(RunGame(), 0);
    EXPECT_EQ(mostKeys, pc::BiosKeyboard::kCapacity);
    EXPECT_EQ(keysAtWindowEnd, pc::BiosKeyboard::kCapacity);
    // The window's own sounds are untouched by the storm.
    std::vector<pc::ToneSegment> before, inWindow;
    for (const pc::ToneSegment& t : M().face.Tones()) {
      if (t.start >= c.window.from && t.start < c.window.to) inWindow.push_back(t);
    }
    std::size_t n = 0;
    for (const pc::ToneSegment& t : reference) {
      if (t.start < c.window.from || t.start >= c.window.to) continue;
      ASSERT_LT(n, inWindow.size());
      EXPECT_EQ(inWindow[n].start, t.start);
      EXPECT_EQ(inWindow[n].length, t.length);
      EXPECT_EQ(inWindow[n].divisor, t.divisor);
      ++n;
    }
    EXPECT_EQ(n, inWindow.size());
    if (c.window.from == fanfare.from) {
      // The game goes on, and the first fifteen keys of the storm, which the
      // buffer kept, turn the wolf, one click each: G, O, Q, I, G, ... Q.
      ASSERT_FALSE(posesAfter.empty());
      const std::vector<int> poses(posesAfter.begin() + 1, posesAfter.end());
      const std::vector<int> expected = {1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3};
      EXPECT_EQ(poses, expected);
      int clicks = 0;
      for (const pc::ToneSegment& t : M().face.Tones()) {
        clicks += t.start >= fanfare.to && t.divisor == 1193181u / 500 &&
                  t.length == pc::Milliseconds(20);
      }
      EXPECT_EQ(clicks, 15);
      int steps = 0;
      for (const pc::ToneSegment& t : M().face.Tones()) {
        steps += t.start >= fanfare.to && t.divisor == 1193181u / 400;
      }
      EXPECT_GT(steps, 0);
      EXPECT_EQ(game.misses, 4);
      EXPECT_EQ(testing_support::CheckEpilogue(M().face.TerminalUtf8(), Ending::Loss), "");
    } else {
      // The ending is not held up and does not read the keys.
      EXPECT_EQ(M().machine.Now(), referenceEnd);
      EXPECT_EQ(testing_support::CheckEpilogue(M().face.TerminalUtf8(), Ending::Loss), "");
      EXPECT_EQ(M().machine.Bios().Size(), pc::BiosKeyboard::kCapacity);
    }
  }
}

// --- Ctrl-Break, closing the window ----------------------------------------

TEST_F(BadInputTest, CtrlBreakStopsWithCaretCAndCode255AtTheNextKeyReadOrText) {
  testing_support::PlayerStyle style;
  style.missFromScore = 200;
  NewPlayedMachine(style);
  ASSERT_EQ(RunGame(), 0);
  const Window fanfare = FindFanfare(M().face.Tones());
  const MachineTime end = M().machine.Now();
  ASSERT_GE(fanfare.from, MachineTime::zero());
  struct Case {
    const char* what;
    MachineTime at;
    bool graphicsClosed;  // the stop comes at the epilogue's first line
  };
  const std::vector<Case> cases = {
      {"before the first pass", MachineTime::zero(), false},
      {"in play", pc::Milliseconds(20'000), false},
      {"during the fanfare", fanfare.from + pc::Milliseconds(50), false},
      {"during the loss tune", end - pc::Milliseconds(300), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewPlayedMachine(style);
    M().face.BreakAt(c.at);
    EXPECT_EQ(RunGame(), 255);
    EXPECT_EQ(M().face.Text(), "^C\r\n");
    EXPECT_EQ(M().face.DisplayOpen(), !c.graphicsClosed);
    if (c.graphicsClosed) {
      EXPECT_EQ(M().machine.Now(), end);
    } else {
      EXPECT_LT(M().machine.Now(), end);
      EXPECT_GE(M().machine.Now(), c.at);
    }
  }
}

}  // namespace
