// Pacing the program's thread on a clock of the test's own: waits to
// absolute deadlines, small delays caught up, stalls not, and hurrying ends
// waiting.
#include <gtest/gtest.h>

#include <vector>

#include "platform/sdl/thread_pacer.h"
#include "support/printers.h"

namespace pc {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

// A host clock that the test moves: a wait takes it to its deadline.
struct FakeClock final : HostClock {
  HostTime now = std::chrono::seconds(5);
  std::vector<HostTime> waits;
  bool woken = false;
  HostTime Now() override { return now; }
  void WaitUntil(HostTime deadline) override {
    waits.push_back(deadline);
    if (!woken) now = std::max(now, deadline);
  }
  void Wake() override { woken = true; }
};

TEST(ThreadPacer, SleepsToAbsoluteDeadlinesFromTheFirstCall) {
  FakeClock clock;
  ThreadPacer pacer(clock);
  const HostTime start = clock.now;
  pacer.PaceTo(Milliseconds(3));  // sets the epoch: machine time 3 ms is now
  EXPECT_TRUE(clock.waits.empty());
  pacer.PaceTo(Milliseconds(4));
  // The game's own work between waits costs host time but no machine time:
  // the next deadline does not move for it.
  clock.now += std::chrono::microseconds(300);
  pacer.PaceTo(Milliseconds(5));
  EXPECT_EQ(clock.waits, (std::vector<HostTime>{start + milliseconds(1), start + milliseconds(2)}));
  EXPECT_EQ(pacer.HostTimeOf(Milliseconds(1003)), start + milliseconds(1000));
  // Already due: no wait.
  clock.now = start + milliseconds(10);
  pacer.PaceTo(Milliseconds(10));
  EXPECT_EQ(clock.waits.size(), 2u);
}

TEST(ThreadPacer, AskingForAHostTimeFirstSetsTheEpochToo) {
  // A tone may start before the program's first wait.
  FakeClock clock;
  ThreadPacer pacer(clock);
  const HostTime start = clock.now;
  EXPECT_EQ(pacer.HostTimeOf(Milliseconds(2)), start);
  clock.now += std::chrono::microseconds(400);
  pacer.PaceTo(Milliseconds(3));
  EXPECT_EQ(clock.waits, (std::vector<HostTime>{start + milliseconds(1)}));
}

TEST(ThreadPacer, ShortDelayIsCaughtUpButAStallMovesTheEpoch) {
  FakeClock clock;
  ThreadPacer pacer(clock);
  const HostTime start = clock.now;
  pacer.PaceTo(MachineTime::zero());
  // 50 ms late: the next waits are cut short until the pace is back.
  clock.now = start + milliseconds(60);
  pacer.PaceTo(Milliseconds(10));
  pacer.PaceTo(Milliseconds(70));
  // A wait of more than a millisecond sleeps to half a millisecond short
  // first, then to the deadline.
  EXPECT_EQ(clock.waits, (std::vector<HostTime>{start + std::chrono::microseconds(69'500),
                                                start + milliseconds(70)}));
  EXPECT_EQ(pacer.Stalls(), 0u);
  // Suspended for a second: no burst of catching up, but on from here.
  clock.now += std::chrono::seconds(1);
  const HostTime resumed = clock.now;
  pacer.PaceTo(Milliseconds(80));
  EXPECT_EQ(pacer.Stalls(), 1u);
  pacer.PaceTo(Milliseconds(81));
  EXPECT_EQ(clock.waits.back(), resumed + milliseconds(1));
  EXPECT_EQ(pacer.HostTimeOf(Milliseconds(80)), resumed);
}

TEST(ThreadPacer, HostTimesAreWholeNanosecondsOfMachineTimeRoundedDown) {
  FakeClock clock;
  ThreadPacer pacer(clock);
  const HostTime start = clock.now;
  pacer.PaceTo(MachineTime::zero());
  EXPECT_EQ(pacer.HostTimeOf(MachineTime{1999}), start + nanoseconds(1));
  EXPECT_EQ(pacer.HostTimeOf(MachineTime{2000}), start + nanoseconds(2));
}

TEST(ThreadPacer, HurryEndsAWaitAndAllLaterOnes) {
  struct HurriedClock final : HostClock {
    ThreadPacer* pacer = nullptr;
    HostTime now{};
    int waits = 0;
    bool woken = false;
    HostTime Now() override { return now; }
    void WaitUntil(HostTime) override {
      // Someone hurries the program while it sleeps; the clock stands still.
      ++waits;
      pacer->Hurry();
    }
    void Wake() override { woken = true; }
  } clock;
  ThreadPacer pacer(clock);
  clock.pacer = &pacer;
  pacer.PaceTo(MachineTime::zero());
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
  const HostTime before = SteadyHostClock::Monotonic();
  // An hour's deadline: returns because it was woken, not because it ran.
  clock.WaitUntil(before + std::chrono::hours(1));
  EXPECT_LT(SteadyHostClock::Monotonic() - before, std::chrono::hours(1));
}

}  // namespace
}  // namespace pc
