// Catches, misses and milestones: who catches which chute, what a catch and
// a miss draw and sound, and the fanfare at 200 and 500.
#include <gtest/gtest.h>

#include "game/game.h"
#include "support/game_fixture.h"

#include <graph.h>

namespace {

using testing_support::GameTest;

// Colours at the sampled corner of each marker picture, so a single pixel tells whether that
// picture was drawn there; 7 is the cleared background.
constexpr std::uint8_t kBrokenEgg = 12, kHen = 13;

class ScoringTest : public GameTest {};

TEST_F(ScoringTest, EachChuteIsCaughtAtItsOwnWolfPosition) {
  // Indexed by chute number, so entry 0 is only a filler. Chute 2, for example, is caught at
  // position 4 and missed at 1, 2 and 3.
  const int catchPosition[5] = {0, 1, 4, 2, 3};
  for (int chute = 1; chute <= 4; ++chute) {
    for (int pos = 1; pos <= 4; ++pos) {
      SCOPED_TRACE(::testing::Message() << "chute " << chute << ", wolf " << pos);
      // A new machine for each of the 16 pairs keeps the tone list and the screen free of earlier
      // results, so exactly one tone and one picture can be expected below.
      NewMachine();
      ASSERT_EQ(RunAfterStartUp([&] {
                  game.wolfPos = static_cast<std::uint8_t>(pos);
                  ResolveEgg(chute);
                }),
                0);
      const bool caught = pos == catchPosition[chute];
      EXPECT_EQ(game.score, caught ? 1 : 0);
      EXPECT_EQ(game.misses, caught ? 0 : 1);
      ASSERT_EQ(M().face.Tones().size(), 1u);
      // Divisors are whole-number quotients of the timer clock: 1193181 / 200 gives 5965 for a
      // catch, 1193181 / 900 gives 1325 for a miss.
      EXPECT_EQ(M().face.Tones()[0].divisor, 1193181u / (caught ? 200 : 900));
      EXPECT_EQ(M().face.Tones()[0].length, pc::Milliseconds(caught ? 200 : 500));
      // Chutes 1 and 3 drop their eggs on the left, 2 and 4 on the right.
      const int side = (chute == 1 || chute == 3) ? 82 : 214;
      EXPECT_EQ(Screen().At(side, 184), caught ? 7 : kBrokenEgg);
    }
  }
}

TEST_F(ScoringTest, ACatchReplacesTheScoreInItsClearedArea) {
  ASSERT_EQ(RunAfterStartUp([&] {
              game.score = 999;
              // Old digits must be on the screen first, or a catch that failed to erase them would
              // still pass.
              OutTextXY(250, 1, "999");
              game.wolfPos = 1;
              ResolveEgg(1);
            }),
            0);
  EXPECT_EQ(game.score, 1000);
  // The area holds exactly "1000", as drawn on a freshly cleared area.
  const pc::Screen s = Screen();
  // The first screen was copied before this call, because Screen() reads the current machine from
  // here on.
  NewMachine();
  ASSERT_EQ(RunAfterStartUp([&] {
              Bar(249, 0, 319, 15);
              OutTextXY(250, 1, "1000");
            }),
            0);
  for (int y = 0; y <= 15; ++y) {
    for (int x = 249; x <= 319; ++x) ASSERT_EQ(s.At(x, y), Screen().At(x, y)) << x << "," << y;
  }
}

TEST_F(ScoringTest, HenIconsMarkTheFirstThreeMissesOnly) {
  std::vector<std::vector<std::uint8_t>> icons;
  ASSERT_EQ(RunAfterStartUp([&] {
              // Position 3 catches only chute 4, so each egg of chute 1 is a miss.
              game.wolfPos = 3;
              for (int miss = 1; miss <= 4; ++miss) {
                ResolveEgg(1);
                const pc::Screen& s = M().machine.Graphics().screen();
                icons.push_back({s.At(195, 20), s.At(225, 20), s.At(255, 20)});
              }
            }),
            0);
  EXPECT_EQ(icons, (std::vector<std::vector<std::uint8_t>>{
                       {kHen, 7, 7}, {kHen, kHen, 7}, {kHen, kHen, kHen}, {kHen, kHen, kHen}}));
  EXPECT_EQ(game.misses, 4);
  // The fourth miss adds no icon but still sounds its tone.
  EXPECT_EQ(M().face.Tones().size(), 4u);
}

// The fanfare: three chirps, each followed by a pause, a hen box cleared
// (right to left) and a pause of 100 ms, or 1000 ms after the last.
TEST_F(ScoringTest, TheFanfareClearsTheHenBoxesRightToLeftAndForgivesTheMisses) {
  std::vector<std::vector<std::uint8_t>> boxesAtFrames;
  pc::MachineTime start{}, end{};
  ASSERT_EQ(RunAfterStartUp([&] {
              for (const int x : {195, 225, 255}) {
                // The boxes are painted before the misses; done afterwards, this would wipe out
                // the hens.
                Bar(static_cast<std::int16_t>(x), 20, static_cast<std::int16_t>(x + 30), 50);
              }
              game.wolfPos = 3;
              for (int i = 0; i < 3; ++i) ResolveEgg(2);  // three misses
              game.score = 200;
              M().face.onFrame = [&](const pc::Screen& s, pc::MachineTime) {
                boxesAtFrames.push_back({s.At(195, 20), s.At(225, 20), s.At(255, 20)});
              };
              boxesAtFrames.clear();
              start = M().machine.Now();
              CheckMilestone();
              end = M().machine.Now();
            }),
            0);
  EXPECT_EQ(game.misses, 0);
  EXPECT_EQ(game.milestoneGiven, 1);
  // Frames are shown at each wait: the boxes go right to left.
  std::vector<std::vector<std::uint8_t>> changes;
  for (const auto& b : boxesAtFrames) {
    // Many frames show the same boxes, so only changes are kept, which leaves the order of
    // clearing.
    if (changes.empty() || changes.back() != b) changes.push_back(b);
  }
  EXPECT_EQ(changes, (std::vector<std::vector<std::uint8_t>>{
                         {kHen, kHen, kHen}, {kHen, kHen, 7}, {kHen, 7, 7}, {7, 7, 7}}));
  const auto& tones = M().face.Tones();
  ASSERT_EQ(tones.size(), 3u + 6u);
  for (std::size_t chirp = 0; chirp < 3; ++chirp) {
    // Chirps start 400 ms apart: two tones of 100 ms, a pause of 100 ms, the box cleared, then
    // another 100 ms. They begin at 0, 400 and 800 ms.
    const pc::MachineTime at = start + static_cast<int>(chirp) * pc::Milliseconds(400);
    // The first three tones belong to the misses, so chirp 0 is at indexes 3 and 4, and chirp 2 at
    // 7 and 8.
    EXPECT_EQ(tones[3 + 2 * chirp].divisor, 1193181u / 1000);
    EXPECT_EQ(tones[3 + 2 * chirp].start, at);
    EXPECT_EQ(tones[3 + 2 * chirp].length, pc::Milliseconds(100));
    EXPECT_EQ(tones[4 + 2 * chirp].divisor, 1193181u / 700);
    EXPECT_EQ(tones[4 + 2 * chirp].start, at + pc::Milliseconds(100));
  }
  // 900 + 200 + 1000 = 2100 ms, with the long pause only after the last chirp.
  EXPECT_EQ(end - start, pc::Milliseconds(3 * 300 + 2 * 100 + 1000));
}

TEST_F(ScoringTest, TheFanfareRunsOnceAtEachMilestoneOnly) {
  struct Check {
    std::uint16_t score;
    bool fanfare;
  };
  // One milestone sounds once while the score stays on it, but leaving it arms it again: 200 after
  // 201 gives a second fanfare.
  const Check sequence[] = {
      {199, false}, {200, true}, {200, false}, {200, false}, {201, false},  {200, true},
      {499, false}, {500, true}, {500, false}, {300, false}, {1000, false}, {0, false},
  };
  ASSERT_EQ(RunAfterStartUp([&] {
              for (const Check& c : sequence) {
                SCOPED_TRACE(c.score);
                game.score = c.score;
                // Set anew on every turn, so that a zero afterwards can only come from the
                // fanfare.
                game.misses = 2;
                const std::size_t tonesBefore = M().face.Tones().size();
                CheckMilestone();
                EXPECT_EQ(M().face.Tones().size() - tonesBefore, c.fanfare ? 6u : 0u);
                EXPECT_EQ(game.misses, c.fanfare ? 0 : 2);
              }
            }),
            0);
}

TEST_F(ScoringTest, TheFanfareFollowsTheCatchToTheMilestoneInTheSamePass) {
  std::uint16_t score = 0;
  ASSERT_EQ(RunAfterStartUp([&] {
              game.score = 199;
              game.eggStep[1] = 4;
              // With the egg at step 4 and the counter at 499, the egg leaves chute 1 when this
              // pass examines it.
              game.stepCounter[1] = 499;
              // 'G' is code 71, which turns the wolf to position 1 in time for chute 1, so the
              // catch makes 199 into 200.
              M().machine.Bios().Store({'G', 0x22});
              RunPass();
              score = game.score;
            }),
            0);
  EXPECT_EQ(score, 200);
  const auto& tones = M().face.Tones();
  // The click, the catch's beep, then the six chirps.
  ASSERT_EQ(tones.size(), 2u + 1u + 6u);
  EXPECT_EQ(tones[2].divisor, 1193181u / 200);
  // The fanfare must wait for the catch's beep to end, not cut it short.
  EXPECT_GE(tones[3].start, tones[2].start + tones[2].length);
  EXPECT_EQ(tones[3].divisor, 1193181u / 1000);
}

}  // namespace
