// Pacing machine time against the page's clock: sleeping to deadlines,
// yielding while behind, and taking the clock anew after a stall, step by
// step and over long simulated runs with a browser's coarse, late timers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "host/web/yield_pacer.h"
#include "support/printers.h"

namespace pc::web {
namespace {

struct StepRow {
  const char* what;
  double machineMs;                 // machine time reached
  double hostMs;                    // host clock then
  std::optional<double> yieldedAt;  // the face yielded before, at this host time
  std::optional<double> sleep;      // expected answer
  std::uint64_t rebases;            // expected count after the step
};

MachineTime Ms(double ms) { return MachineTime{std::llround(ms * 1e9)}; }

TEST(YieldPacer, AnswersEachStep) {
  // Defaults: sleep from 2 ms ahead, a stall past 250 ms behind, a yield at
  // least every 50 ms.  The first step starts the clock at host time 1000.
  const StepRow rows[] = {
      {"the first step starts the clock", 0, 1000, std::nullopt, std::nullopt, 0},
      {"1 ms ahead: too little to sleep", 1, 1000, std::nullopt, std::nullopt, 0},
      {"10 ms ahead: sleep to the deadline", 10, 1000, std::nullopt, 10.0, 0},
      {"2 ms ahead: sleep", 12, 1010, 1010.0, 2.0, 0},
      {"behind a little: go on, catch up", 20, 1100, 1100.0, std::nullopt, 0},
      {"behind with no yield for 50 ms: yield once", 30, 1150, std::nullopt, 0.0, 0},
      {"caught up again: sleep the rest", 160, 1151, 1151.0, 9.0, 0},
      {"behind 240 ms: still catching up", 170, 1410, 1410.0, std::nullopt, 0},
      {"behind 300 ms: a stall, the clock is taken anew", 180, 1480, 1480.0, std::nullopt, 1},
      {"after the stall deadlines count from it", 190, 1480, std::nullopt, 10.0, 1},
  };
  YieldPacer pacer;
  for (const StepRow& row : rows) {
    if (row.yieldedAt) pacer.Yielded(PageTime{*row.yieldedAt});
    const std::optional<PageTime> got = pacer.Step(Ms(row.machineMs), PageTime{row.hostMs});
    ASSERT_EQ(got.has_value(), row.sleep.has_value()) << row.what;
    if (got) {
      EXPECT_NEAR(got->count(), *row.sleep, 1e-9) << row.what;
    }
    EXPECT_EQ(pacer.rebases(), row.rebases) << row.what;
  }
  EXPECT_NEAR(pacer.DeadlineOf(Ms(200)).count(), 1500.0, 1e-9);
  EXPECT_EQ(pacer.MachineTimeAt(PageTime{1500.0}), Ms(200));
  EXPECT_EQ(pacer.MachineTimeAt(PageTime{1300.0}), Ms(0));
}

TEST(YieldPacer, RunsAheadAsFarAsItIsTold) {
  // The page's idle run-ahead, then the shorter one of play with keys.
  YieldPacer pacer(YieldPacerConfig{PageTime{50.0}, PageTime{250.0}, PageTime{100.0}});
  EXPECT_FALSE(pacer.Step(Ms(0), PageTime{1000.0}));
  EXPECT_FALSE(pacer.Step(Ms(30), PageTime{1000.0})) << "30 ms ahead of 50: run on";
  const std::optional<PageTime> idle = pacer.Step(Ms(50), PageTime{1000.0});
  ASSERT_TRUE(idle);
  EXPECT_NEAR(idle->count(), 50.0, 1e-9);
  pacer.Yielded(PageTime{1050.0});
  pacer.SetMinSleep(PageTime{20.0});
  EXPECT_FALSE(pacer.Step(Ms(65), PageTime{1050.0})) << "15 ms ahead of 20: run on";
  const std::optional<PageTime> active = pacer.Step(Ms(70), PageTime{1050.0});
  ASSERT_TRUE(active);
  EXPECT_NEAR(active->count(), 20.0, 1e-9);
}

// A browser's clock and timers: a sleep of d ms wakes after d plus some
// lateness, at least `minimumMs` after it began (nested timers are clamped).
struct Browser {
  double now = 5000.0;
  double lateMs = 0.0;
  double minimumMs = 0.0;
  void Sleep(double ms) { now += std::max(ms + lateMs, minimumMs); }
};

struct RunResult {
  double mostAheadMs = 0;   // machine time ahead of the clock at most
  double mostBehindMs = 0;  // and behind it
  double longestRunMs = 0;  // host time between two yields at most
  int sleeps = 0;
  std::uint64_t rebases = 0;
};

// The game's rhythm: the machine moves by `stepMs` and paces, while the work
// between two paces costs `workMs` of host time; at host time stallAt the
// page freezes for stallMs.
RunResult Simulate(Browser browser, double machineMsTotal, double stepMs, double workMs,
                   double stallAt = -1, double stallMs = 0) {
  YieldPacer pacer;
  RunResult r;
  double lastYield = browser.now;
  bool stalled = false;
  for (double t = 0; t <= machineMsTotal; t += stepMs) {
    browser.now += workMs;
    if (!stalled && stallAt >= 0 && browser.now >= stallAt) {
      browser.now += stallMs;
      stalled = true;
    }
    while (const auto sleep = pacer.Step(Ms(t), PageTime{browser.now})) {
      r.longestRunMs = std::max(r.longestRunMs, browser.now - lastYield);
      browser.Sleep(sleep->count());
      ++r.sleeps;
      pacer.Yielded(PageTime{browser.now});
      lastYield = browser.now;
    }
    const double ahead = pacer.DeadlineOf(Ms(t)).count() - browser.now;
    r.mostAheadMs = std::max(r.mostAheadMs, ahead);
    r.mostBehindMs = std::max(r.mostBehindMs, -ahead);
  }
  r.rebases = pacer.rebases();
  return r;
}

TEST(YieldPacer, KeepsMachineTimeWithTheClockOverLongRuns) {
  const struct {
    const char* what;
    Browser browser;
    double workMs;
    double behindBound;
  } rows[] = {
      {"exact timers", {5000, 0, 0}, 0.01, 0.1},
      {"timers 1 ms late", {5000, 1, 0}, 0.01, 1.1},
      {"timers clamped to 4 ms", {5000, 0, 4}, 0.01, 4.1},
      {"late and clamped, slow work", {5000, 1.5, 4}, 0.2, 6.0},
  };
  for (const auto& row : rows) {
    // Ten minutes of game at 1 ms a pace: with deadlines counted from the
    // start, lateness never adds up.
    const RunResult r = Simulate(row.browser, 600'000, 1.0, row.workMs);
    EXPECT_LE(r.mostAheadMs, 2.0 + 1e-6) << row.what;
    EXPECT_LE(r.mostBehindMs, row.behindBound) << row.what;
    EXPECT_EQ(r.rebases, 0u) << row.what;
    EXPECT_LE(r.longestRunMs, 50.0 + row.workMs + 1e-6) << row.what;
    EXPECT_GT(r.sleeps, 0) << row.what;
  }
}

TEST(YieldPacer, GoesOnFromTheClockAfterAStall) {
  // A hidden tab: the page freezes for two seconds in the middle.
  const RunResult r = Simulate(Browser{5000, 0.5, 4}, 10'000, 1.0, 0.01, 8000, 2000);
  EXPECT_EQ(r.rebases, 1u);
  // Past the stall the machine neither races nor lags: it stays within the
  // timers' slack of the clock.
  EXPECT_LE(r.mostAheadMs, 2.0 + 1e-6);
  EXPECT_LE(r.mostBehindMs, 4.0);
}

TEST(YieldPacer, YieldsWhileBehindSoThePageLives) {
  // Work slower than machine time (2 ms of host time a millisecond): the
  // machine falls behind, stalls are taken as they come, and the page is
  // never held longer than the longest run.
  const RunResult r = Simulate(Browser{5000, 0, 0}, 5'000, 1.0, 2.0);
  EXPECT_LE(r.longestRunMs, 52.0);
  EXPECT_GT(r.rebases, 0u);
}

}  // namespace
}  // namespace pc::web
