// The game's timing on the two machines, on the headless machine in machine
// time: on the period PC a picture builds up row by row over what its
// plotting costs, a pose change shows the cleared field before the new wolf,
// a pass lasts its two pauses and its work, an egg steps every 500 such
// passes and its step, and keys pressed while the game draws reach the
// BIOS's buffer; on the ideal machine all of that takes no time and a pass
// lasts its 2 ms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bitfile/bitfile.h"
#include "game/game.h"
#include "support/game_fixture.h"
#include "support/geometry.h"
#include "timing/timing.h"

#include <graph.h>

namespace {

using testing_support::GameTest;
using testing_support::kWolfArea;

// A frame as the display showed it.
struct Shown {
  pc::MachineTime at;
  pc::Screen screen;
};

// Refreshes of the display from just after `from` up to `to`.
std::int64_t RefreshesIn(pc::MachineTime from, pc::MachineTime to) {
  return to / pc::kDisplayRefresh - from / pc::kDisplayRefresh;
}

class MachinesTest : public GameTest, public ::testing::WithParamInterface<pc::CostModel> {
 protected:
  MachinesTest() : GameTest(GetParam()) {}
  const pc::CostModel& Costs() { return GetParam(); }
  bool Period() { return Costs().putPixel > pc::MachineTime::zero(); }
  // Keeps every frame shown from now on.
  void KeepFrames() {
    M().face.onFrame = [this](const pc::Screen& s, pc::MachineTime at) {
      frames_.push_back({at, s});
    };
  }
  std::vector<Shown> frames_;
};

// The fixture's background is the field's colour 7 in 200 rows of 320 cells,
// each row ended by an "X", on the black of a new mode: the pixels drawn so
// far are those of colour 7.
TEST_P(MachinesTest, TheBackgroundsRowsAppearInOrderOverTheTimeItsPlottingCosts) {
  pc::MachineTime begun{}, done{};
  ASSERT_EQ(M().Run([&] {
    TimingStartUp();
    game.graphDriver = InstallUserDriver("svga256", nullptr);
    InitGraph(game.graphDriver, game.graphMode, "");
    KeepFrames();
    begun = M().machine.Now();
    DrawBitFile(0, 0, "backgrnd.bit");
    done = M().machine.Now();
  }),
            0);
  // Open, 64000 cells read, tested and plotted, 200 row ends read and
  // tested, 502 buffers of 128 bytes and the read that finds the end, close.
  const pc::CostModel& c = Costs();
  EXPECT_EQ(done - begun, c.fileOpen + 64000 * (c.readChar + c.eofTest + c.putPixel) +
                              200 * (c.readChar + c.eofTest) + 503 * c.bufferRefill + c.fileClose);

  std::vector<const Shown*> during;
  for (const Shown& f : frames_) {
    if (f.at < done) during.push_back(&f);
  }
  if (!Period()) {
    // Drawn in no time: nothing shows until the next wait.
    EXPECT_TRUE(during.empty());
    return;
  }
  // A frame at every refresh while the picture is drawn, each showing more
  // of it: the first cells in reading order, row after row, as far as the
  // plotting has come by then.
  EXPECT_EQ(static_cast<std::int64_t>(during.size()), RefreshesIn(begun, done));
  ASSERT_GE(during.size(), 40u);
  const double perCell = static_cast<double>((done - begun).count()) / 64000.0;
  std::size_t drawnBefore = 0;
  for (const Shown* f : during) {
    SCOPED_TRACE(::testing::Message() << "frame at " << pc::ToMilliseconds(f->at) << " ms");
    std::size_t drawn = 0;
    while (drawn < f->screen.pixels.size() && f->screen.pixels[drawn] == 7) ++drawn;
    for (std::size_t i = drawn; i < f->screen.pixels.size(); ++i) {
      ASSERT_EQ(f->screen.pixels[i], 0) << "a cell out of order at " << i;
    }
    EXPECT_GT(drawn, drawnBefore);
    drawnBefore = drawn;
    const double expected = static_cast<double>((f->at - begun).count()) / perCell;
    EXPECT_NEAR(static_cast<double>(drawn), expected, 320.0);
  }
  // Half of it stands at half the time.
  const pc::MachineTime half = begun + (done - begun) / 2;
  const Shown* halfway = nullptr;
  for (const Shown* f : during) {
    if (f->at <= half) halfway = f;
  }
  ASSERT_NE(halfway, nullptr);
  int rows = 0;
  while (rows < 200 && halfway->screen.At(319, rows) == 7) ++rows;
  EXPECT_NEAR(rows, 100, 8);
}

TEST_P(MachinesTest, APoseChangeShowsTheClearedFieldBeforeTheNewWolf) {
  folder_.UseRealPictures();
  NewMachine();
  pc::Screen before, after;
  pc::MachineTime begun{}, clicked{};
  ASSERT_EQ(RunAfterStartUp([&] {
              Pause(1);
              before = Screen();
              KeepFrames();
              begun = M().machine.Now();
              SetWolfPose(73);  // from the lower left to the upper right
              after = Screen();
            }),
            0);
  ASSERT_FALSE(M().face.Tones().empty());
  clicked = M().face.Tones().front().start;
  // A frame shows the cleared field when the old wolf is gone from it
  // (wherever the new pose leaves the field) and the new one is not there
  // yet, or not all of it.
  auto cleared = [&](const pc::Screen& s) {
    bool newMissing = false;
    for (int y = kWolfArea.y1; y <= kWolfArea.y2; ++y) {
      for (int x = kWolfArea.x1; x <= kWolfArea.x2; ++x) {
        const std::uint8_t p = s.At(x, y);
        if (after.At(x, y) == 7 && p != 7) return false;
        newMissing = newMissing || (p == 7 && after.At(x, y) != 7);
      }
    }
    return newMissing;
  };
  int showingCleared = 0;
  for (const Shown& f : frames_) showingCleared += f.at < clicked && cleared(f.screen);
  if (!Period()) {
    EXPECT_EQ(showingCleared, 0);
    EXPECT_EQ(clicked, begun);
    return;
  }
  // The clearing and the two pictures stand on the screen for as long as
  // they take: a frame at every refresh from the one after the clearing
  // until the click.
  const pc::MachineTime barDone = begun + Costs().barCall + 103 * 167 * Costs().barPixel;
  EXPECT_EQ(showingCleared, RefreshesIn(barDone, clicked));
  EXPECT_GE(showingCleared, 5);
  EXPECT_EQ(M().face.LastFrame().pixels, after.pixels);
  EXPECT_FALSE(cleared(before));
}

// A pass whose chutes all hold an egg draws no slot; with the score and the
// clock chosen, its work is known call by call.
TEST_P(MachinesTest, APassLastsItsTwoPausesAndItsWork) {
  struct Case {
    std::uint16_t score;
    bool clock;  // the pass that redraws the clock
    bool idleChutes;
  };
  const Case cases[] = {
      {0, false, false},   {7, false, false}, {42, false, false},
      {999, false, false}, {0, true, false},  {0, false, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "score " << k.score << (k.clock ? ", clock" : "")
                                      << (k.idleChutes ? ", idle chutes" : ""));
    NewMachine();
    pc::MachineTime length{};
    std::string clockText;
    ASSERT_EQ(RunAfterStartUp([&] {
                game.score = k.score;
                game.clockPasses = k.clock ? 500 : 1;
                for (int chute = 1; chute <= 4; ++chute) game.eggStep[chute] = k.idleChutes ? 0 : 1;
                const pc::MachineTime t0 = M().machine.Now();
                RunPass();
                length = M().machine.Now() - t0;
                clockText = IntToStr(static_cast<std::int16_t>(game.hour)) + ":" +
                            IntToStr(static_cast<std::int16_t>(game.minute)) + ":" +
                            IntToStr(static_cast<std::int16_t>(game.second));
              }),
              0);
    const pc::CostModel& c = Costs();
    const auto digits =
        static_cast<std::int64_t>(IntToStr(static_cast<std::int16_t>(k.score)).size());
    pc::MachineTime work = c.getTime + c.textCall + digits * c.Glyph(2) + 4 * c.keyPressed;
    if (k.clock) {
      work += c.barCall + 128 * 16 * c.barPixel + c.textCall +
              static_cast<std::int64_t>(clockText.size()) * c.Glyph(2);
    }
    const pc::MachineTime over = length - pc::Milliseconds(2) - work;
    if (!Period()) {
      EXPECT_EQ(length, pc::Milliseconds(2));
    } else if (k.idleChutes) {
      // Each idle chute draws its slot at least once, again while it
      // clashes with another's.
      EXPECT_EQ(over % c.random, pc::MachineTime::zero());
      EXPECT_GE(over / c.random, 4);
      EXPECT_LE(over / c.random, 40);
    } else {
      EXPECT_EQ(over, pc::MachineTime::zero());
    }
  }
}

// Chute 1's egg steps from position 1 to 2, then to 3, while the other
// chutes hold eggs that never gather their passes; the clock is not
// redrawn.  Between the two step beeps lie 500 passes, the last cut short
// after its first poll, and one step: its clearing, its picture and its
// beep, timed on chute 3 at the same place in its chute.
TEST_P(MachinesTest, AnEggStepsEvery500PassesAndItsStep) {
  pc::MachineTime pass{}, step{};
  std::vector<pc::MachineTime> beeps;
  ASSERT_EQ(RunAfterStartUp([&] {
              for (int chute = 1; chute <= 4; ++chute) game.eggStep[chute] = 1;
              auto quiet = [] {
                for (int chute = 2; chute <= 4; ++chute) game.stepCounter[chute] = 0;
                game.clockPasses = 1;
              };
              quiet();
              pc::MachineTime t0 = M().machine.Now();
              RunPass();
              pass = M().machine.Now() - t0;
              quiet();
              game.eggStep[3] = 2;
              t0 = M().machine.Now();
              StepChute(3);
              step = M().machine.Now() - t0;
              game.eggStep[3] = 1;
              while (game.eggStep[1] < 3) {
                RunPass();
                quiet();
              }
            }),
            0);
  for (const pc::ToneSegment& t : M().face.Tones()) {
    if (t.divisor == 1193181u / 400) beeps.push_back(t.start);
  }
  // The timed step's beep, then chute 1's two.
  ASSERT_EQ(beeps.size(), 3u);
  const pc::MachineTime period = beeps[2] - beeps[1];
  EXPECT_EQ(period, 500 * pass - 3 * Costs().keyPressed + step);
  if (!Period()) {
    EXPECT_EQ(period, pc::Milliseconds(500 * 2 + 200));
  } else {
    EXPECT_GT(pass, pc::Milliseconds(2));
    EXPECT_GT(step, pc::Milliseconds(200));
  }
}

INSTANTIATE_TEST_SUITE_P(Machines, MachinesTest, ::testing::Values(pc::kIdealPc, pc::kPeriodPc),
                         [](const auto& machine) { return std::string(machine.param.name); });

// The period PC alone: keys while it draws, and refreshes with nothing new.
class PeriodPcTest : public GameTest {
 protected:
  PeriodPcTest() : GameTest(pc::kPeriodPc) {}
};

TEST_F(PeriodPcTest, KeysPressedWhileTheBackgroundIsDrawnGoIntoTheBiosBuffer) {
  // The background takes over a second; a key comes 0.3 s into it.
  const pc::MachineTime pressed = pc::Milliseconds(400);
  M().face.PressAt(pressed, pc::KeyStroke{'a', 0x1E});
  std::size_t keysAfterDrawing = 0;
  pc::MachineTime begun{}, done{}, takenBy{-1}, seenBy{-1};
  M().face.onCollect = [&](pc::MachineTime now) {
    if (now >= pressed && takenBy < pc::MachineTime::zero()) takenBy = now;
    if (M().machine.Bios().Size() > 0 && seenBy < pc::MachineTime::zero()) seenBy = now;
  };
  ASSERT_EQ(M().Run([&] {
    TimingStartUp();
    game.graphDriver = InstallUserDriver("svga256", nullptr);
    InitGraph(game.graphDriver, game.graphMode, "");
    begun = M().machine.Now();
    DrawBitFile(0, 0, "backgrnd.bit");
    done = M().machine.Now();
    keysAfterDrawing = M().machine.Bios().Size();
  }),
            0);
  ASSERT_LT(begun, pressed);
  ASSERT_GT(done, pressed + 2 * pc::kDisplayRefresh);
  EXPECT_EQ(keysAfterDrawing, 1u);
  // Taken in at the first refresh after it came, while drawing, and in the
  // buffer from then on.
  EXPECT_LE(takenBy, pressed + pc::kDisplayRefresh);
  EXPECT_GT(seenBy, takenBy);
  EXPECT_LT(seenBy, done);
}

TEST_F(PeriodPcTest, ARefreshShowsNothingWhenNothingChanged) {
  struct Case {
    const char* what;
    void (*draw)();
  };
  const Case cases[] = {
      {"the same pixel again and again",
       [] {
         for (int i = 0; i < 20000; ++i) PutPixel(5, 5, 4);
       }},
      {"the score over itself",
       [] {
         for (int i = 0; i < 2000; ++i) OutTextXY(250, 1, "0");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewMachine();
    int framesBefore = 0, framesAfter = 0;
    pc::MachineTime spent{};
    ASSERT_EQ(RunAfterStartUp([&] {
                PutPixel(5, 5, 4);
                OutTextXY(250, 1, "0");
                Pause(1);
                framesBefore = M().face.FramesShown();
                const pc::MachineTime t0 = M().machine.Now();
                c.draw();
                spent = M().machine.Now() - t0;
                Pause(1);
                framesAfter = M().face.FramesShown();
              }),
              0);
    EXPECT_GT(spent, 5 * pc::kDisplayRefresh);
    EXPECT_EQ(framesAfter, framesBefore);
  }
}

}  // namespace
