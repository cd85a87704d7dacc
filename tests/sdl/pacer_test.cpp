// Pacing machine time on a clock of the test's own: waits to absolute
// deadlines, small delays caught up, stalls not, and hurrying ends waiting.
#include <gtest/gtest.h>

#include <vector>

#include "platform/sdl/pacer.h"

namespace pc {
namespace {

// A host clock that the test moves: a wait takes it to its deadline.
struct FakeClock final : HostClock {
  std::int64_t now = 5'000'000'000;
  std::vector<std::int64_t> waits;
  bool woken = false;
  std::int64_t NowNs() override { return now; }
  void WaitUntil(std::int64_t deadline) override {
    waits.push_back(deadline);
    if (!woken) now = std::max(now, deadline);
  }
  void Wake() override { woken = true; }
};

TEST(Pacer, SleepsToAbsoluteDeadlinesFromTheFirstCall) {
  FakeClock clock;
  Pacer pacer(clock);
  const std::int64_t start = clock.now;
  pacer.PaceTo(Milliseconds(3));  // sets the epoch: machine time 3 ms is now
  EXPECT_TRUE(clock.waits.empty());
  pacer.PaceTo(Milliseconds(4));
  // The game's own work between waits costs host time but no machine time:
  // the next deadline does not move for it.
  clock.now += 300'000;
  pacer.PaceTo(Milliseconds(5));
  EXPECT_EQ(clock.waits, (std::vector<std::int64_t>{start + 1'000'000, start + 2'000'000}));
  EXPECT_EQ(pacer.HostTimeOf(Milliseconds(1003)), start + 1'000'000'000);
  // Already due: no wait.
  clock.now = start + 10'000'000;
  pacer.PaceTo(Milliseconds(10));
  EXPECT_EQ(clock.waits.size(), 2u);
}

TEST(Pacer, AskingForAHostTimeFirstSetsTheEpochToo) {
  // A tone may start before the program's first wait.
  FakeClock clock;
  Pacer pacer(clock);
  const std::int64_t start = clock.now;
  EXPECT_EQ(pacer.HostTimeOf(Milliseconds(2)), start);
  clock.now += 400'000;
  pacer.PaceTo(Milliseconds(3));
  EXPECT_EQ(clock.waits, (std::vector<std::int64_t>{start + 1'000'000}));
}

TEST(Pacer, ShortDelayIsCaughtUpButAStallMovesTheEpoch) {
  FakeClock clock;
  Pacer pacer(clock);
  const std::int64_t start = clock.now;
  pacer.PaceTo(0);
  // 50 ms late: the next waits are cut short until the pace is back.
  clock.now = start + 60'000'000;
  pacer.PaceTo(Milliseconds(10));
  pacer.PaceTo(Milliseconds(70));
  // A wait of more than a millisecond sleeps to half a millisecond short
  // first, then to the deadline.
  EXPECT_EQ(clock.waits, (std::vector<std::int64_t>{start + 69'500'000, start + 70'000'000}));
  EXPECT_EQ(pacer.Stalls(), 0u);
  // Suspended for a second: no burst of catching up, but on from here.
  clock.now += 1'000'000'000;
  const std::int64_t resumed = clock.now;
  pacer.PaceTo(Milliseconds(80));
  EXPECT_EQ(pacer.Stalls(), 1u);
  pacer.PaceTo(Milliseconds(81));
  EXPECT_EQ(clock.waits.back(), resumed + 1'000'000);
  EXPECT_EQ(pacer.HostTimeOf(Milliseconds(80)), resumed);
}

TEST(Pacer, HurryEndsAWaitAndAllLaterOnes) {
  struct HurriedClock final : HostClock {
    Pacer* pacer = nullptr;
    std::int64_t now = 0;
    int waits = 0;
    bool woken = false;
    std::int64_t NowNs() override { return now; }
    void WaitUntil(std::int64_t) override {
      // Someone hurries the program while it sleeps; the clock stands still.
      ++waits;
      pacer->Hurry();
    }
    void Wake() override { woken = true; }
  } clock;
  Pacer pacer(clock);
  clock.pacer = &pacer;
  pacer.PaceTo(0);
  pacer.PaceTo(Milliseconds(1000));
  EXPECT_EQ(clock.waits, 1);
  EXPECT_TRUE(clock.woken);
  EXPECT_TRUE(pacer.Hurrying());
  pacer.PaceTo(Milliseconds(2000));
  EXPECT_EQ(clock.waits, 1);
}

TEST(SteadyHostClock, WakeEndsAWaitAtOnce) {
  SteadyHostClock clock;
  clock.Wake();
  const std::int64_t before = SteadyHostClock::Now();
  // An hour's deadline: returns because it was woken, not because it ran.
  clock.WaitUntil(before + 3'600'000'000'000);
  EXPECT_LT(SteadyHostClock::Now() - before, 3'600'000'000'000);
}

}  // namespace
}  // namespace pc
