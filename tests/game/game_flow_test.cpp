// The game's flow: start-up, the status line, the keyboard poll with its
// Esc latch, the end of the game and the program's exit codes.
#include <gtest/gtest.h>

#include <regex>

#include "game/game.h"
#include "support/cp866_bytes.h"
#include "support/epilogue.h"
#include "support/game_fixture.h"
#include "timing/timing.h"

#include <graph.h>
#include <system.h>

namespace {

using testing_support::CalibrationTime;
using testing_support::Cp866;
using testing_support::Ending;
using testing_support::EpilogueText;
using testing_support::GameTest;

// Two pauses of 1 ms. The passes timed in this file add nothing to them, so pass p ends at
// CalibrationTime() + p * kPass.
constexpr pc::MachineTime kPass = pc::Milliseconds(2);

// A key that the poll before chute 1 of pass p reads: it arrives during the
// pass's second pause and is taken in when that pause ends.
pc::MachineTime ReadInPass(int p) {
  // For pass 3 this is 2 * 2 + 1 + 0.5 = 5.5 ms after calibration, halfway through the second
  // pause, which runs from 5 to 6 ms.
  return CalibrationTime() + (p - 1) * kPass + pc::Milliseconds(1) + pc::Milliseconds(1) / 2;
}

// A keystroke is a character code and a scan code. Extended keys have 0 as their character.
constexpr pc::KeyStroke kEsc{27, 0x01};
constexpr pc::KeyStroke kLetterA{'a', 0x1E};

// The pixels a text leaves on a field of colour 7, drawn by the graphics
// device on a machine of its own.
pc::Screen TextOnField(int x, int y, const std::string& text) {
  testing_support::GameFolder folder;
  pc::HeadlessConfig config;
  config.folder = folder.path().string();
  pc::HeadlessMachine m(config);
  m.Run([&] {
    // Both are variables because InitGraph takes them by reference.
    std::int16_t driver = InstallUserDriver("svga256", nullptr), mode = 0;
    InitGraph(driver, mode, "");
    SetFillStyle(SolidFill, 7);
    // Fills the whole screen with colour 7, as the game's field has, so that areas can be compared
    // pixel by pixel, background included.
    Bar(0, 0, 319, 199);
    SetTextStyle(DefaultFont, HorizDir, 2);
    SetColor(0);
    OutTextXY(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), text);
  });
  // Returned by value, because the machine and its screen end with this function.
  return m.machine.Graphics().screen();
}

// The corners are inclusive and must lie on the screen. An area with x1 > x2 or y1 > y2 has no
// pixels and counts as the same.
bool SameArea(const pc::Screen& a, const pc::Screen& b, int x1, int y1, int x2, int y2) {
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) {
      if (a.At(x, y) != b.At(x, y)) return false;
    }
  }
  return true;
}

class GameFlowTest : public GameTest {};

TEST_F(GameFlowTest, EscEndsTheGameWithThirteenEpilogueLinesAndExitCode0) {
  // Keys are scheduled before the run, since RunGame returns only once the game has ended.
  M().face.PressAt(ReadInPass(1), kEsc);
  EXPECT_EQ(RunGame(), 0);
  EXPECT_EQ(M().face.Text(), Cp866(EpilogueText(Ending::Esc, "\r\n")));
  EXPECT_TRUE(M().face.Tones().empty());
  EXPECT_FALSE(M().face.DisplayOpen());
  // The game ended at the end of its first pass.
  EXPECT_EQ(M().machine.Now(), CalibrationTime() + kPass);
}

TEST_F(GameFlowTest, EpilogueLinesHaveTheirLengths) {
  M().face.PressAt(ReadInPass(1), kEsc);
  ASSERT_EQ(RunGame(), 0);
  const std::string text = M().face.TerminalUtf8();
  std::vector<std::size_t> lengths;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A line counts only when its newline is found, so text after the last newline would not
    // appear in the list.
    if (text[i] != '\n') continue;
    // Characters, not bytes: count UTF-8 lead bytes.
    std::size_t n = 0;
    for (std::size_t j = start; j < i; ++j)
      n += (static_cast<unsigned char>(text[j]) & 0xC0) != 0x80;
    lengths.push_back(n);
    start = i + 1;
  }
  // Thirteen lines, of which the ninth is empty.
  EXPECT_EQ(lengths, (std::vector<std::size_t>{7, 7, 7, 21, 21, 21, 20, 19, 0, 32, 10, 35, 80}));
  // The monogram is drawn with slashes, backslashes, bars, hyphens, spaces.
  const std::size_t monogramEnd = 7 * 3 + 21 * 3 + 20 + 19 + 8;
  // The end is 21 + 63 + 20 + 19 characters plus 8 newlines, 131 in all. Characters serve as byte
  // offsets here because the first eight lines hold single-byte characters only.
  EXPECT_EQ(text.substr(0, monogramEnd).find_first_not_of("/\\|- \n"), std::string::npos);
}

TEST_F(GameFlowTest, StartUpDrawsTheBackgroundAndTheWolfInPosition2WithoutAClick) {
  std::uint8_t wolfPos = 0;
  ASSERT_EQ(RunAfterStartUp([&] { wolfPos = game.wolfPos; }), 0);
  EXPECT_EQ(wolfPos, 2);
  // Single marker pixels tell which pictures were drawn; a place still in colour 7 shows that the
  // picture belonging there was not.
  EXPECT_EQ(Screen().At(92, 81), 1);   // wolf01.bit
  EXPECT_EQ(Screen().At(78, 129), 3);  // arm01.bit
  EXPECT_EQ(Screen().At(160, 81), 7);  // no wolf02.bit
  EXPECT_TRUE(M().face.Tones().empty());
  EXPECT_EQ(M().face.DisplayOpens(), 1);
}

TEST_F(GameFlowTest, TheFirstPassDrawsTheScoreButNotTheClock) {
  M().face.PressAt(ReadInPass(1), kEsc);
  pc::Screen afterFirstPass;
  // Each frame overwrites the one before, so after the run this holds the last frame shown.
  M().face.onFrame = [&](const pc::Screen& s, pc::MachineTime) { afterFirstPass = s; };
  ASSERT_EQ(RunGame(), 0);
  const pc::Screen zero = TextOnField(250, 1, "0");
  EXPECT_TRUE(SameArea(afterFirstPass, zero, 249, 0, 319, 15));
  EXPECT_TRUE(SameArea(afterFirstPass, zero, 0, 0, 127, 15));  // the field, no clock
}

TEST_F(GameFlowTest, TheClockAppearsInPass501WithoutLeadingZerosAndAgainEvery500) {
  struct Case {
    int passes;
    pc::TimeOfDay start;
    const char* clock;  // nullptr: not drawn yet
  };
  // Pass p reads the time after (p - 1) passes and its first pause.
  const Case cases[] = {
      {500, {9, 5, 6, 0}, nullptr},        {501, {9, 5, 6, 0}, "9:5:7"},
      {501, {23, 59, 59, 0}, "0:0:0"},     {1000, {10, 20, 30, 0}, "10:20:31"},
      {1001, {10, 20, 30, 0}, "10:20:32"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.passes);
    NewMachine(c.start);
    M().face.PressAt(ReadInPass(c.passes), kEsc);
    ASSERT_EQ(RunGame(), 0);
    const pc::Screen& s = M().face.LastFrame();
    // An empty text leaves the plain field, which is what must stand there before the first
    // drawing of the clock.
    const pc::Screen expected = c.clock ? TextOnField(1, 1, c.clock) : TextOnField(0, 100, "");
    EXPECT_TRUE(SameArea(s, expected, 0, 0, 127, 15));
  }
}

// The first text has eight characters and the second five, so without clearing the whole area the
// last three would remain.
TEST_F(GameFlowTest, AShorterClockTextLeavesNoTraceOfALongerOne) {
  // 23:59:59 at pass 501, then 0:0:0 at pass 1001.
  NewMachine({23, 59, 58, 0});
  M().face.PressAt(ReadInPass(1001), kEsc);
  ASSERT_EQ(RunGame(), 0);
  EXPECT_TRUE(SameArea(M().face.LastFrame(), TextOnField(1, 1, "0:0:0"), 0, 0, 127, 15));
}

TEST_F(GameFlowTest, EscLatchesUntilTheEndOfItsPassUnlessAnotherKeyFollows) {
  struct Case {
    const char* what;
    std::vector<std::pair<pc::MachineTime, pc::KeyStroke>> keys;
    int endPass;
  };
  // A pass makes four polls, and only the last value read counts at its end. With Esc and then 'a'
  // in pass 3, 'a' is that value, so the game runs on to the Esc of pass 7. In the opposite order
  // Esc is last and pass 3 ends the game.
  const Case cases[] = {
      {"Esc alone", {{ReadInPass(3), kEsc}}, 3},
      {"a key after the Esc in the same pass replaces it",
       {{ReadInPass(3), kEsc}, {ReadInPass(3), kLetterA}, {ReadInPass(7), kEsc}},
       7},
      {"a key before the Esc does not", {{ReadInPass(3), kLetterA}, {ReadInPass(3), kEsc}}, 3},
      {"an extended key after the Esc: its 0 replaces it",
       {{ReadInPass(2), kEsc}, {ReadInPass(2), pc::KeyStroke{0, 72}}, {ReadInPass(5), kEsc}},
       5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewMachine();
    // Keys with the same time must be taken in the order given here, as the cases differ only in
    // that order.
    for (const auto& [at, key] : c.keys) M().face.PressAt(at, key);
    ASSERT_EQ(RunGame(), 0);
    // Machine time serves as the pass counter: an end in pass 7 is 14 ms after calibration.
    EXPECT_EQ(M().machine.Now(), CalibrationTime() + c.endPass * kPass);
  }
}

TEST_F(GameFlowTest, AnExtendedKeyTakesTwoPollsAndTheLetterOne) {
  // The poll before chute 1 reads what comes first; the wolf has turned by
  // the poll before chute 2 (extended key) or chute 1 (letter).
  struct Case {
    std::vector<pc::KeyStroke> keys;
    int turnedAtPoll;
  };
  // An extended key gives 0 at the first poll and its scan code at the next. Home's scan code 71
  // is also the character code of 'G', so both turn the wolf, one poll apart. Home followed by
  // another extended key needs polls 1 and 2, then 3 and 4.
  const Case cases[] = {
      {{{0, 71}}, 2},      // Home
      {{{'G', 0x22}}, 1},  // capital G
      {{{0, 71}, {0, 79}}, 4},
  };
  for (const Case& c : cases) {
    NewMachine();
    std::vector<int> polls;
    ASSERT_EQ(RunAfterStartUp([&] {
                for (const pc::KeyStroke& k : c.keys) M().machine.Bios().Store(k);
                for (int poll = 1; poll <= 4; ++poll) {
                  const std::uint8_t before = game.wolfPos;
                  PollKeyboard();
                  // Only a change of position is recorded, so each key tested must lead to a
                  // position other than the current one.
                  if (game.wolfPos != before) polls.push_back(poll);
                }
              }),
              0);
    // Guards the back() below, which is undefined on an empty vector.
    ASSERT_FALSE(polls.empty());
    EXPECT_EQ(polls.back(), c.turnedAtPoll);
  }
}

TEST_F(GameFlowTest, ExitCodesOfTheStartUpsFailures) {
  struct Case {
    const char* what;
    std::vector<std::string> removed;
    int code;
    std::string message;
  };
  // With both files gone the missing background decides the result: the driver's failure is not
  // reported before that file is opened.
  const Case cases[] = {
      {"no driver file",
       {"SVGA256.BGI"},
       1,
       "BGI Error: Graphics not initialized (use InitGraph)\r\n"},
      {"no background", {"backgrnd.bit"}, 2, "Runtime error 002 at "},
      {"neither", {"SVGA256.BGI", "backgrnd.bit"}, 2, "Runtime error 002 at "},
      {"no start-pose wolf", {"wolf01.bit"}, 2, "Runtime error 002 at "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::GameFolder folder;
    for (const std::string& name : c.removed) folder.Remove(name);
    pc::HeadlessConfig config;
    config.folder = folder.path().string();
    pc::HeadlessMachine m(config);
    EXPECT_EQ(m.Run(eggCatchProgram), c.code);
    // Compares only the beginning, because an address follows "at " in the runtime errors.
    EXPECT_EQ(m.face.Text().substr(0, c.message.size()), c.message);
    EXPECT_TRUE(m.face.Tones().empty());
  }
}

// The driver file is present here, yet a missing display ends the program with the same code and
// text as a missing driver.
TEST_F(GameFlowTest, NoDisplayEndsWithTheGraphicsError) {
  pc::HeadlessConfig config;
  config.folder = folder_.path().string();
  config.display = false;
  pc::HeadlessMachine m(config);
  EXPECT_EQ(m.Run(eggCatchProgram), 1);
  EXPECT_EQ(m.face.Text(), "BGI Error: Graphics not initialized (use InitGraph)\r\n");
}

// The break comes during the second pause of pass 4 and is acted on at the poll after it, 8 ms
// after calibration. The whole output is "^C", so no epilogue is printed.
TEST_F(GameFlowTest, CtrlBreakEndsTheGameAtTheNextPollWith255) {
  M().face.BreakAt(ReadInPass(4));
  EXPECT_EQ(RunGame(), 255);
  EXPECT_EQ(M().face.Text(), "^C\r\n");
  EXPECT_EQ(M().machine.Now(), CalibrationTime() + 4 * kPass);
}

}  // namespace
