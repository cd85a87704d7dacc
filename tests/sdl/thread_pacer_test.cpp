// Pacing the program's thread on a clock of the test's own: machine time
// runs ahead of the host's clock by a few milliseconds and then sleeps,
// deadlines are absolute, small delays are caught up and stalls are not, a
// key's nudge ends a sleep, and hurrying ends waiting.
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>
#include <vector>

#include "host/sdl/thread_pacer.h"
#include "support/printers.h"

namespace pc {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

// A host clock that the test moves: a wait takes it to its deadline, or to
// the time of a nudge the test has planned before it.
struct FakeClock final : HostClock {
  HostTime now = std::chrono::seconds(5);
  std::vector<HostTime> waits;
  std::optional<HostTime> nudgeAt;
  bool woken = false;
  int reads = 0;
  HostTime Now() override {
    ++reads;
    return now;
  }
  bool WaitUntil(HostTime deadline) override {
    waits.push_back(deadline);
    if (woken) return false;
    if (nudgeAt && *nudgeAt < deadline) {
      now = std::max(now, *nudgeAt);
      nudgeAt.reset();
      return true;
    }
    now = std::max(now, deadline);
    return false;
  }
  void Wake() override { woken = true; }
  void Nudge() override { nudgeAt = now; }
};

// Paces 1 ms pauses from machine time `from` to `to` (both in ms); the
// clock moves only by the sleeps.
void PauseByMilliseconds(ThreadPacer& pacer, int from, int to) {
  for (int ms = from; ms <= to; ++ms) pacer.PaceTo(Milliseconds(ms));
}

TEST(ThreadPacer, RunsAheadByTheLeadThenSleepsToTheDeadline) {
  FakeClock clock;
  ThreadPacer pacer(clock);
  const HostTime start = clock.now;
  pacer.PaceTo(Milliseconds(3));  // sets the epoch: machine time 3 ms is now
  // Up to 3 ms ahead: no sleep.
  PauseByMilliseconds(pacer, 4, 6);
  EXPECT_TRUE(clock.waits.empty());
  // 4 ms ahead: asleep until it is due, then 3 ms more of pauses before
  // the next sleep: one wake every 4 ms.  The clock is read only around a
  // sleep, not at every pause.
  const int reads = clock.reads;
  PauseByMilliseconds(pacer, 7, 15);
  EXPECT_EQ(clock.waits, (std::vector<HostTime>{start + milliseconds(4), start + milliseconds(8),
                                                start + milliseconds(12)}));
  EXPECT_LE(clock.reads - reads, 6);
  // The game's own work costs host time but no machine time: deadlines do
  // not move for it.
  clock.now += microseconds(300);
  PauseByMilliseconds(pacer, 16, 19);
  EXPECT_EQ(clock.waits.back(), start + milliseconds(16));
  EXPECT_EQ(pacer.HostTimeOf(Milliseconds(1003)), start + milliseconds(1000));
  // A long pause sleeps once, to 2 ms short of its end; a sleep of up to
  // 5 ms, to its end.
  pacer.PaceTo(Milliseconds(2020));
  EXPECT_EQ(clock.waits.back(), start + milliseconds(2015));
  EXPECT_EQ(clock.now, start + milliseconds(2015));
  pacer.PaceTo(Milliseconds(2025));
  EXPECT_EQ(clock.waits.back(), start + milliseconds(2020));
  pacer.PaceTo(Milliseconds(2028));
  EXPECT_EQ(clock.waits.back(), start + milliseconds(2025));
  // Already due: no wait.
  const std::size_t waits = clock.waits.size();
  clock.now = start + milliseconds(2100);
  pacer.PaceTo(Milliseconds(2050));
  EXPECT_EQ(clock.waits.size(), waits);
}

TEST(ThreadPacer, AskingForAHostTimeFirstSetsTheEpochToo) {
  // A tone may start before the program's first wait.
  FakeClock clock;
  ThreadPacer pacer(clock);
  const HostTime start = clock.now;
  EXPECT_EQ(pacer.HostTimeOf(Milliseconds(2)), start);
  clock.now += microseconds(400);
  pacer.PaceTo(Milliseconds(6));
  EXPECT_EQ(clock.waits, (std::vector<HostTime>{start + milliseconds(4)}));
}

TEST(ThreadPacer, ANudgeEndsTheSleepAndLetsTheProgramOnToItsPoll) {
  FakeClock clock;
  ThreadPacer pacer(clock);
  const HostTime start = clock.now;
  PauseByMilliseconds(pacer, 0, 3);
  // Asleep from 4 ms ahead; a key comes 1 ms into the sleep.
  clock.nudgeAt = start + milliseconds(1);
  pacer.PaceTo(Milliseconds(4));
  EXPECT_EQ(clock.now, start + milliseconds(1));
  ASSERT_EQ(clock.waits.size(), 1u);
  // The next pauses, up to 5 ms ahead, go on without sleeping (the poll
  // follows the next pause); beyond that the program sleeps (6 ms: a long
  // sleep, ending 2 ms early) and the lead is back to 3 ms.
  PauseByMilliseconds(pacer, 5, 6);
  EXPECT_EQ(clock.waits.size(), 1u);
  pacer.PaceTo(Milliseconds(7));
  EXPECT_EQ(clock.waits.back(), start + milliseconds(5));
  PauseByMilliseconds(pacer, 8, 11);
  EXPECT_EQ(clock.waits, (std::vector<HostTime>{start + milliseconds(4), start + milliseconds(5),
                                                start + milliseconds(9)}));
}

TEST(ThreadPacer, APauseEndsTheSleepAtItsNudgeAndMovesTheEpochByItsLength) {
  FakeClock clock;
  ThreadPacer pacer(clock);
  std::atomic<bool> paused{false};
  pacer.StopWaitingFor(paused);
  const HostTime start = clock.now;
  pacer.PaceTo(Milliseconds(0));
  // A long sleep to 200 ms (a tone), which the pause ends 50 ms in.
  paused = true;
  clock.nudgeAt = start + milliseconds(50);
  pacer.PaceTo(Milliseconds(200));
  EXPECT_EQ(clock.now, start + milliseconds(50));
  EXPECT_EQ(pacer.MachineTimeAt(clock.now), Milliseconds(50));
  // Paused for 5 s: every machine time is due 5 s later, and the sleep to
  // 200 ms goes on from there with no stall.
  clock.now += std::chrono::seconds(5);
  pacer.Shift(std::chrono::seconds(5));
  paused = false;
  EXPECT_EQ(pacer.HostTimeOf(Milliseconds(200)),
            start + std::chrono::seconds(5) + milliseconds(200));
  EXPECT_EQ(pacer.MachineTimeAt(clock.now), Milliseconds(50));
  pacer.PaceTo(Milliseconds(200));
  EXPECT_EQ(clock.waits.back(), start + std::chrono::seconds(5) + milliseconds(198));
  EXPECT_EQ(pacer.Stalls(), 0u);
  // A nudge without a pause (a key) only lets the program run on.
  clock.nudgeAt = clock.now + milliseconds(10);
  pacer.PaceTo(Milliseconds(400));
  EXPECT_EQ(clock.waits.back(), start + std::chrono::seconds(5) + milliseconds(398));
}

TEST(ThreadPacer, ShortDelayIsCaughtUpButAStallMovesTheEpoch) {
  FakeClock clock;
  ThreadPacer pacer(clock);
  const HostTime start = clock.now;
  pacer.PaceTo(MachineTime::zero());
  // 50 ms late: no sleep until the pace is back.
  clock.now = start + milliseconds(60);
  pacer.PaceTo(Milliseconds(10));
  pacer.PaceTo(Milliseconds(63));
  EXPECT_TRUE(clock.waits.empty());
  pacer.PaceTo(Milliseconds(69));
  EXPECT_EQ(clock.waits, (std::vector<HostTime>{start + milliseconds(67)}));
  EXPECT_EQ(pacer.Stalls(), 0u);
  // Suspended for a second: no burst of catching up, but on from here.
  clock.now += std::chrono::seconds(1);
  const HostTime resumed = clock.now;
  pacer.PaceTo(Milliseconds(80));
  EXPECT_EQ(pacer.Stalls(), 1u);
  EXPECT_EQ(pacer.HostTimeOf(Milliseconds(80)), resumed);
  pacer.PaceTo(Milliseconds(84));
  EXPECT_EQ(clock.waits.back(), resumed + milliseconds(4));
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
    bool WaitUntil(HostTime) override {
      // Someone hurries the program while it sleeps; the clock stands still.
      ++waits;
      pacer->Hurry();
      return false;
    }
    void Wake() override { woken = true; }
    void Nudge() override {}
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

TEST(SteadyHostClock, WakeEndsEveryWaitANudgeOnlyOne) {
  {
    SteadyHostClock clock;
    clock.Wake();
    const HostTime before = SteadyHostClock::Monotonic();
    // An hour's deadline: returns because it was woken, not because it ran.
    EXPECT_FALSE(clock.WaitUntil(before + std::chrono::hours(1)));
    EXPECT_FALSE(clock.WaitUntil(before + std::chrono::hours(1)));
    EXPECT_LT(SteadyHostClock::Monotonic() - before, std::chrono::hours(1));
  }
  {
    SteadyHostClock clock;
    const HostTime before = SteadyHostClock::Monotonic();
    std::thread key([&] {
      std::this_thread::sleep_for(milliseconds(5));
      clock.Nudge();
    });
    EXPECT_TRUE(clock.WaitUntil(before + std::chrono::hours(1)));
    key.join();
    // The nudge is spent: the next wait lasts to its deadline.
    const HostTime again = SteadyHostClock::Monotonic();
    EXPECT_FALSE(clock.WaitUntil(again + milliseconds(20)));
    EXPECT_GE(SteadyHostClock::Monotonic() - again, milliseconds(20));
  }
}

}  // namespace
}  // namespace pc
