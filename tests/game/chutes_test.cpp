// The egg chutes: slot choice, arming and counting, the steps' geometry and
// tones, and at most one step a pass.
#include <gtest/gtest.h>

#include <set>

#include "game/game.h"
#include "support/game_fixture.h"

namespace {

using testing_support::GameTest;

// The index is the number of the egg picture, so entry 0 is only a filler: the first step, step 0,
// draws kEgg[0 + 1] = 8.
constexpr std::uint8_t kEgg[5] = {0, 8, 9, 10, 11};  // marker colours of egg01-04
constexpr std::uint8_t kBrokenEgg = 12;

class ChutesTest : public GameTest {};

// The rejection rules, with the slots of the lower chutes held by eggs.
TEST_F(ChutesTest, AnIdleChuteNeverTakesARejectedSlot) {
  struct Case {
    const char* what;
    int chute;            // the idle chute under test
    // Only the first chute - 1 entries are read. The rest stay 0 and do not stand for a held slot.
    std::int8_t held[4];  // slots of chutes 1..chute-1 (held by eggs)
    std::set<int> rejected;
  };
  const Case cases[] = {
      {"chute 2 avoids chute 1's slot", 2, {3}, {3}},
      {"chute 2 may share 0 with chute 1", 2, {0}, {}},
      {"chute 3 avoids chute 1's slot, even 0", 3, {0, 4}, {0, 4}},
      {"chute 3 may share 0 with chute 2", 3, {2, 0}, {2}},
      {"chute 4 avoids chutes 1 and 2, even 0", 4, {1, 0, 3}, {0, 1, 3}},
      {"chute 4 may share 0 with chute 3", 4, {1, 2, 0}, {1, 2}},
      {"chute 4 with 0 held by chute 1", 4, {0, 2, 4}, {0, 2, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewMachine();
    std::set<int> seen;
    ASSERT_EQ(RunAfterStartUp([&] {
                // Step 0 means idle and a positive step means an egg is in the chute. With the
                // other three chutes holding eggs, only the chute under test draws a new slot, so
                // a rejection can come only from the slots fixed below.
                for (int k = 1; k <= 4; ++k) game.eggStep[k] = k == c.chute ? 0 : 1;
                for (int k = 1; k < c.chute; ++k) game.slot[k] = c.held[k - 1];
                // Slots are drawn at random, so one call proves little. 2000 calls let every
                // allowed slot turn up and give a rejected one ample chance to slip through.
                for (int i = 0; i < 2000; ++i) {
                  ChooseSlots();
                  seen.insert(game.slot[c.chute]);
                  // A chute with an egg must keep its slot. A failing ASSERT leaves only this
                  // lambda, and the test then goes on to the checks below.
                  for (int k = 1; k < c.chute; ++k) ASSERT_EQ(game.slot[k], c.held[k - 1]);
                }
              }),
              0);
    for (int v = 0; v < 5; ++v) {
      // Checks both directions: a rejected slot must never have been seen, and every other slot
      // from 0 to 4 must have been seen. For chute 3 with {2, 0} held, 0, 1, 3 and 4 must appear
      // and 2 must not.
      EXPECT_EQ(seen.count(v), c.rejected.count(v) ? 0u : 1u) << "slot " << v;
    }
  }
}

// No step is set here, so the test relies on start-up leaving all four chutes idle; each call then
// draws all the slots anew, unlike the test above, where one chute draws.
TEST_F(ChutesTest, WithAllChutesIdleOnlyTheAllowedPairsShareASlot) {
  std::set<std::pair<int, int>> sharedPairs;
  ASSERT_EQ(RunAfterStartUp([&] {
              for (int i = 0; i < 20000; ++i) {
                ChooseSlots();
                int pairsOfZero = 0;
                for (int a = 1; a <= 4; ++a) {
                  ASSERT_GE(game.slot[a], 0);
                  ASSERT_LE(game.slot[a], 4);
                  for (int b = a + 1; b <= 4; ++b) {
                    if (game.slot[a] != game.slot[b]) continue;
                    ASSERT_EQ(game.slot[a], 0) << a << " and " << b;
                    // Sharing is allowed between neighbours only. Chutes 1 and 3 both at 0 fail
                    // here, because b would be 3 where a + 1 is 2.
                    ASSERT_EQ(b, a + 1) << a << " and " << b;
                    sharedPairs.insert({a, b});
                    ++pairsOfZero;
                  }
                }
                // Two pairs at once would put at least three chutes on 0, and some of those are
                // not neighbours.
                ASSERT_LE(pairsOfZero, 1);
              }
            }),
            0);
  // The exact set also demands that each neighbouring pair did share 0 at least once, so a choice
  // that never lets chutes share fails too.
  EXPECT_EQ(sharedPairs, (std::set<std::pair<int, int>>{{1, 2}, {2, 3}, {3, 4}}));
}

// A chute is armed when its slot is 0 or it holds an egg. An armed chute adds 1 to its counter,
// and reaching 500 sets the counter back to 0 and makes the step: 499 + 1 = 500 gives counter 0
// and step 3 becomes 4. An unarmed chute at 499 stays there until it is armed.
TEST_F(ChutesTest, OnlyArmedChutesCountAndACounterNeverPasses500) {
  struct Case {
    const char* what;
    std::uint8_t eggStep;
    std::int8_t slot;
    std::uint16_t counter;
    bool steps;
    std::uint16_t counterAfter;
    std::uint8_t eggStepAfter;
  };
  const Case cases[] = {
      {"idle, slot 0: armed", 0, 0, 17, false, 18, 0},
      {"idle, other slot: kept", 0, 3, 17, false, 17, 0},
      {"holding an egg: always armed", 2, 3, 17, false, 18, 2},
      {"idle at 499: the egg enters", 0, 0, 499, true, 0, 1},
      {"idle at 499, unarmed: waits", 0, 1, 499, false, 499, 0},
      {"egg at 499: steps", 3, 2, 499, true, 0, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewMachine();
    bool stepped = false;
    ASSERT_EQ(RunAfterStartUp([&] {
                game.eggStep[2] = c.eggStep;
                game.slot[2] = c.slot;
                game.stepCounter[2] = c.counter;
                // Calling the examination directly leaves out the slot choice of a pass, which
                // could replace the slot set above for an idle chute.
                stepped = ExamineChute(2);
              }),
              0);
    EXPECT_EQ(stepped, c.steps);
    EXPECT_EQ(game.stepCounter[2], c.counterAfter);
    EXPECT_EQ(game.eggStep[2], c.eggStepAfter);
  }
}

TEST_F(ChutesTest, NoEggEntersBefore500ArmedPasses) {
  ASSERT_EQ(RunAfterStartUp([&] {
              int passes = 0;
              // Runs until some chute leaves step 0. The number of passes is not fixed, because an
              // idle chute counts only in passes that give it slot 0.
              while (game.eggStep[1] + game.eggStep[2] + game.eggStep[3] + game.eggStep[4] == 0) {
                for (int k = 1; k <= 4; ++k) ASSERT_LT(game.stepCounter[k], 500);
                RunPass();
                ++passes;
              }
              // Only a lower bound holds: a counter gains at most 1 a pass, so 500 is reached only
              // if one chute was armed in every pass.
              EXPECT_GE(passes, 500);
            }),
            0);
}

// In pass 1 chute 2 goes from 499 to 500 and steps from 2 to 3, which ends the examining, so chute
// 4 keeps step 2 and counter 499. In pass 2 chute 2 has only counted to 1, so chute 4 is reached
// and steps to 3.
TEST_F(ChutesTest, TwoEggsDueTogetherStepInSuccessivePassesLowerFirst) {
  std::vector<std::uint8_t> afterPass1, afterPass2;
  ASSERT_EQ(RunAfterStartUp([&] {
              for (const int k : {2, 4}) {
                game.eggStep[k] = 2;
                game.stepCounter[k] = 499;
              }
              RunPass();
              afterPass1 = {game.eggStep[2], game.eggStep[4]};
              EXPECT_EQ(game.stepCounter[4], 499);  // not examined after the step
              RunPass();
              afterPass2 = {game.eggStep[2], game.eggStep[4]};
            }),
            0);
  EXPECT_EQ(afterPass1, (std::vector<std::uint8_t>{3, 2}));
  EXPECT_EQ(afterPass2, (std::vector<std::uint8_t>{3, 3}));
}

TEST_F(ChutesTest, AfterAStepTheLaterChutesAreNeitherPolledNorCounted) {
  std::size_t keysLeft = 0;
  std::uint8_t pos = 0;
  std::uint16_t counter3 = 0, counter4 = 0;
  ASSERT_EQ(RunAfterStartUp([&] {
              game.eggStep[1] = 1;
              game.stepCounter[1] = 499;
              // Eggs keep chutes 3 and 4 armed whatever their slots, so a counter still at 100 can
              // only mean that they were not examined.
              for (const int k : {3, 4}) {
                game.eggStep[k] = 1;
                game.stepCounter[k] = 100;
              }
              // Two keys wait: the poll before chute 1 takes the first.
              M().machine.Bios().Store({'x', 0x2D});
              M().machine.Bios().Store({'I', 0x17});
              RunPass();
              keysLeft = M().machine.Bios().Size();
              pos = game.wolfPos;
              counter3 = game.stepCounter[3];
              counter4 = game.stepCounter[4];
            }),
            0);
  // One key left means one poll was made. A second poll would have taken the 'I' as well.
  EXPECT_EQ(keysLeft, 1u);
  EXPECT_EQ(pos, 2);
  EXPECT_EQ(counter3, 100);
  EXPECT_EQ(counter4, 100);
}

TEST_F(ChutesTest, EachStepClearsItsBoxDrawsItsEggAndBeeps) {
  // x1 to y2 are the inclusive corners of the area that the step fills with colour 7.
  struct Row {
    int x1, y1, x2, y2;
    int px, py;  // picture place, none for the last step
  };
  // The first row of each chute clears the broken egg's place on its side, x 82 for chutes 1 and 3
  // and x 214 for 2 and 4. Each later row clears from where the row before drew its egg: chute 1
  // draws at 0,57 and then clears 0,57 to 10,67. At the right edge the box stops at x 319, the
  // last column.
  const Row geometry[4][5] = {
      {{82, 184, 108, 199, 0, 57},
       {0, 57, 10, 67, 21, 60},
       {21, 60, 31, 70, 42, 63},
       {42, 63, 52, 73, 64, 73},
       {64, 73, 74, 81, -1, -1}},
      {{214, 184, 240, 199, 310, 54},
       {310, 54, 319, 64, 288, 58},
       {288, 58, 298, 68, 267, 60},
       {267, 60, 277, 70, 246, 69},
       {246, 69, 256, 77, -1, -1}},
      {{82, 184, 108, 199, 0, 110},
       {0, 110, 10, 120, 21, 113},
       {21, 113, 31, 123, 42, 116},
       {42, 116, 52, 126, 64, 126},
       {64, 126, 74, 134, -1, -1}},
      {{214, 184, 240, 199, 310, 111},
       {310, 111, 319, 121, 288, 115},
       {288, 115, 298, 125, 267, 117},
       {267, 117, 277, 127, 245, 127},
       {245, 127, 255, 135, -1, -1}},
  };
  // A background of colour 14 shows every clear.
  std::string background;
  for (int y = 0; y < 200; ++y) background += std::string(320, 'E') + "X";
  // Written before the machines are made, since start-up draws this file as the background.
  folder_.Write("backgrnd.bit", background);
  for (int chute = 1; chute <= 4; ++chute) {
    SCOPED_TRACE(chute);
    NewMachine();
    std::vector<pc::Screen> screens;
    std::vector<pc::MachineTime> stepTimes;
    ASSERT_EQ(RunAfterStartUp([&] {
                game.wolfPos = 0;  // no catch: the egg breaks
                for (int step = 0; step < 5; ++step) {
                  // Taken before each step, with one more after the loop, so screens[step] and
                  // screens[step + 1] enclose one step.
                  screens.push_back(M().machine.Graphics().screen());
                  stepTimes.push_back(M().machine.Now());
                  // Steps at once, without counters or slots: the chute goes from idle through
                  // steps 1 to 4 and back to idle.
                  StepChute(chute);
                }
                screens.push_back(M().machine.Graphics().screen());
              }),
              0);
    for (std::size_t step = 0; step < 5; ++step) {
      SCOPED_TRACE(step);
      const Row& r = geometry[chute - 1][step];
      const pc::Screen& before = screens[step];
      const pc::Screen& after = screens[step + 1];
      for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
          // Starts from the pixel before the step, so anything drawn outside the expected places
          // fails.
          std::uint8_t expected = before.At(x, y);
          if (x >= r.x1 && x <= r.x2 && y >= r.y1 && y <= r.y2) expected = 7;
          // The last row's place of -1,-1 matches no pixel, which also keeps kEgg[5], past the end
          // of the array, from being read.
          if (x == r.px && y == r.py) expected = kEgg[step + 1];
          if (step == 4) {
            // The egg leaves and breaks: the broken egg lands on its side.
            const int bx = (chute == 1 || chute == 3) ? 82 : 214;
            if (x == bx && y == 184) expected = kBrokenEgg;
            if (x == 195 && y == 20) expected = 13;  // the hen icon of the miss
          }
          ASSERT_EQ(after.At(x, y), expected) << x << "," << y;
        }
      }
    }
    // A beep of 400 Hz for 200 ms with each of the first four steps.
    const auto& tones = M().face.Tones();
    ASSERT_EQ(tones.size(), 5u);  // and the miss's tone
    for (std::size_t step = 0; step < 4; ++step) {
      // The timer divisor is a whole number: 1193181 / 400 gives 2982, with the remainder dropped.
      EXPECT_EQ(tones[step].divisor, 1193181u / 400);
      // The beep starts at the very time the step began, so clearing and drawing must take no
      // machine time here.
      EXPECT_EQ(tones[step].start, stepTimes[step]);
      EXPECT_EQ(tones[step].length, pc::Milliseconds(200));
    }
    EXPECT_EQ(tones[4].divisor, 1193181u / 900);
    // After the fifth step the chute is idle again, with slot 0.
    EXPECT_EQ(game.eggStep[chute], 0);
    EXPECT_EQ(game.slot[chute], 0);
  }
}

TEST_F(ChutesTest, ABrokenEggStaysUntilTheNextEggEntersOnItsSide) {
  std::vector<std::uint8_t> left, right;
  ASSERT_EQ(RunAfterStartUp([&] {
              auto look = [&] {
                left.push_back(M().machine.Graphics().screen().At(82, 184));
                right.push_back(M().machine.Graphics().screen().At(214, 184));
              };
              game.wolfPos = 0;
              // Resolves the egg directly, without walking it down the chute; wolfPos 0 makes it a
              // miss.
              ResolveEgg(1);  // a miss on the left
              look();
              StepChute(2);  // an egg enters on the right
              look();
              StepChute(4);
              look();
              StepChute(3);  // an egg enters on the left
              look();
            }),
            0);
  // Steps of chutes 2 and 4 clear only the right side, so the left broken egg survives three
  // looks. Chute 3 shares the left side with chute 1 and clears it to 7.
  EXPECT_EQ(left, (std::vector<std::uint8_t>{kBrokenEgg, kBrokenEgg, kBrokenEgg, 7}));
  EXPECT_EQ(right, (std::vector<std::uint8_t>{7, 7, 7, 7}));
}

}  // namespace
