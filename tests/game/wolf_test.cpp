// The wolf's poses: which keys turn him, what is drawn and sounded, and when
// a pose key takes effect for a chute.
#include <gtest/gtest.h>

#include "game/game.h"
#include "host/headless/headless_face.h"
#include "support/game_fixture.h"

namespace {

using testing_support::GameTest;

// Colours of the marker pictures (see the fixture).
constexpr std::uint8_t kWolf01 = 1, kWolf02 = 2, kArm01 = 3, kArm02 = 4, kArm03 = 5, kArm04 = 6;

struct PoseCase {
  unsigned char key;
  std::uint8_t wolfPos;
  int wolfX, wolfY;
  std::uint8_t wolf;
  int armX, armY;
  std::uint8_t arm;
};

const PoseCase kPoseCases[] = {
    {71, 1, 92, 81, kWolf01, 76, 104, kArm03},
    {79, 2, 92, 81, kWolf01, 78, 129, kArm01},
    {81, 3, 160, 81, kWolf02, 204, 130, kArm02},
    {73, 4, 160, 81, kWolf02, 206, 104, kArm04},
};

// The click: 500 Hz for 20 ms, 20 ms of silence, 350 Hz for 20 ms.
void ExpectClickAt(const std::vector<pc::ToneSegment>& tones, std::size_t i, pc::MachineTime at) {
  ASSERT_GE(tones.size(), i + 2);
  EXPECT_EQ(tones[i].divisor, 1193181u / 500);
  EXPECT_EQ(tones[i].start, at);
  EXPECT_EQ(tones[i].length, pc::Milliseconds(20));
  EXPECT_EQ(tones[i + 1].divisor, 1193181u / 350);
  EXPECT_EQ(tones[i + 1].start, at + pc::Milliseconds(40));
  EXPECT_EQ(tones[i + 1].length, pc::Milliseconds(20));
}

class WolfTest : public GameTest {};

TEST_F(WolfTest, EachPoseKeyClearsTheAreaDrawsItsPicturesAndClicks) {
  for (const PoseCase& c : kPoseCases) {
    SCOPED_TRACE(static_cast<int>(c.key));
    NewMachine();
    std::uint8_t pos = 0;
    pc::MachineTime at{};
    ASSERT_EQ(RunAfterStartUp([&] {
                at = M().machine.Now();
                SetWolfPose(c.key);
                pos = game.wolfPos;
              }),
              0);
    EXPECT_EQ(pos, c.wolfPos);
    // Exactly the two pictures' cells stand in the cleared wolf area.
    for (int y = 81; y <= 183; ++y) {
      for (int x = 76; x <= 242; ++x) {
        std::uint8_t expected = 7;
        if (x == c.wolfX && y == c.wolfY) expected = c.wolf;
        if (x == c.armX && y == c.armY) expected = c.arm;
        ASSERT_EQ(Screen().At(x, y), expected) << x << "," << y;
      }
    }
    ASSERT_EQ(M().face.Tones().size(), 2u);
    ExpectClickAt(M().face.Tones(), 0, at);
  }
}

TEST_F(WolfTest, OtherKeyCodesDoNothing) {
  const unsigned char keys[] = {0,  27, 'g', 'o', 'q', 'i', 72, 75,
                                77, 80, '7', '1', '3', '9', 13, 255};
  for (const unsigned char key : keys) {
    SCOPED_TRACE(static_cast<int>(key));
    NewMachine();
    pc::Screen before;
    std::uint8_t pos = 0;
    ASSERT_EQ(RunAfterStartUp([&] {
                before = M().machine.Graphics().screen();
                SetWolfPose(key);
                pos = game.wolfPos;
              }),
              0);
    EXPECT_EQ(pos, 2);
    EXPECT_TRUE(Screen().pixels == before.pixels);
    EXPECT_TRUE(M().face.Tones().empty());
  }
}

TEST_F(WolfTest, ARepeatedKeyRedrawsAndClicksEveryTime) {
  int frames = 0;
  ASSERT_EQ(RunAfterStartUp([&] {
              SetWolfPose(71);
              SetWolfPose(71);
              SetWolfPose(79);  // End after Home: the same wolf, the lower arm
              frames = M().face.FramesShown();
            }),
            0);
  EXPECT_EQ(M().face.Tones().size(), 6u);
  EXPECT_EQ(Screen().At(92, 81), kWolf01);
  EXPECT_EQ(Screen().At(78, 129), kArm01);
  EXPECT_EQ(Screen().At(76, 104), 7);
  EXPECT_GT(frames, 0);
}

// Keys through the keyboard: a chute whose egg leaves at the chute's first
// examination tells whether the wolf had turned by the poll before it.
TEST_F(WolfTest, APoseKeyCountsForTheChuteExaminedRightAfterItsPoll) {
  struct Case {
    const char* what;
    pc::HostKeyEvent key;
    int chute;  // whose egg leaves in the first pass
    bool caught;
  };
  using HK = pc::HostKey;
  const Case cases[] = {
      // An extended key turns the wolf at the second poll: too late for
      // chute 1, in time for chute 2.
      {"Home for chute 1", {HK::Home}, 1, false},
      {"PgUp for chute 2", {HK::PageUp}, 2, true},
      {"keypad 9 without NumLock for chute 2", {HK::Keypad9}, 2, true},
      {"keypad 3 without NumLock for chute 4", {HK::Keypad3}, 4, true},
      {"keypad 1 without NumLock for chute 3", {HK::Keypad1}, 3, true},
      {"keypad 7 with NumLock for chute 2", {HK::Keypad7, 0, true}, 2, false},
      // A capital letter turns him at the first poll.
      {"G for chute 1", {HK::Character, 'G'}, 1, true},
      {"g for chute 1", {HK::Character, 'g'}, 1, false},
      {"I for chute 2", {HK::Character, 'I'}, 2, true},
      {"Q for chute 4", {HK::Character, 'Q'}, 4, true},
      {"End for chute 3, where the wolf already stands", {HK::End}, 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewMachine();
    std::uint16_t score = 99;
    ASSERT_EQ(RunAfterStartUp([&] {
                game.eggStep[c.chute] = 4;
                game.stepCounter[c.chute] = 499;
                M().face.PressAt(M().machine.Now(), c.key);
                RunPass();
                score = game.score;
              }),
              0);
    EXPECT_EQ(score, c.caught ? 1 : 0);
  }
}

}  // namespace
