// The speaker rendered for the page block by block, as the face renders it at
// every pace and hands it over at every yield: the same samples as rendering
// the whole run at once, every edge at the sample its machine time gives
// counted from the moment the sound started.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "host/audio/speaker_synth.h"
#include "host/web/speaker_feed.h"
#include "support/printers.h"
#include "support/speaker_audio.h"

namespace pc::web {
namespace {

using testing_support::EdgePosition;
using testing_support::RenderSpeaker;

constexpr int kRate = 48000;

SpeakerState On(int hz) { return SpeakerState{true, static_cast<std::uint32_t>(1193181 / hz)}; }
const SpeakerState kOff{};
constexpr MachineTime Us(std::int64_t us) { return std::chrono::microseconds(us); }

struct Handed {
  std::vector<float> samples;  // everything handed over, in order
  int handOvers = 0;
};

// Feeds `events` (machine times from `origin` on) the way the face does: a
// pace every `paceUs` renders what is final, every `handOverEvery` paces the
// samples due by then go to the page, with the page's clock `lagUs` behind
// machine time.
Handed Feed(const std::vector<SpeakerEvent>& events, MachineTime origin, MachineTime end,
            std::int64_t paceUs, int handOverEvery, std::int64_t lagUs = 0) {
  SpeakerFeed feed;
  feed.Start(kRate, origin);
  Handed run;
  std::size_t next = 0;
  int paces = 0;
  for (MachineTime t = origin; t <= end; t += Us(paceUs)) {
    while (next < events.size() && events[next].time <= t) {
      feed.Change(events[next].state, events[next].time);
      ++next;
    }
    feed.RenderUpTo(t);
    if (++paces % handOverEvery == 0) {
      const std::size_t due = feed.DueBefore(t - Us(lagUs));
      run.samples.insert(run.samples.end(), feed.Pending().begin(),
                         feed.Pending().begin() + static_cast<std::ptrdiff_t>(due));
      feed.TakePending(due);
      ++run.handOvers;
    }
  }
  run.samples.insert(run.samples.end(), feed.Pending().begin(), feed.Pending().end());
  return run;
}

struct Case {
  const char* what;
  std::vector<SpeakerEvent> events;  // relative to the sound's start
};

std::vector<Case> Cases() {
  std::vector<Case> cases;
  cases.push_back({"a 200 Hz beep of 30 ms", {{On(200), Us(5'000)}, {kOff, Us(35'000)}}});
  cases.push_back({"a click of 2 ms", {{On(1000), Us(12'345)}, {kOff, Us(14'345)}}});
  // The loss tune's ending: notes that end and start in the same instant.
  std::vector<SpeakerEvent> tune;
  MachineTime t = Us(1'000);
  for (int i = 0; i < 5; ++i) {
    tune.push_back({On(500), t});
    tune.push_back({kOff, t + Us(50'000)});
    tune.push_back({On(100), t + Us(50'000)});
    tune.push_back({kOff, t + Us(100'000)});
    t += Us(100'000);
  }
  cases.push_back({"notes back to back", tune});
  // More changes within one pace than the synthesizer keeps waiting.
  std::vector<SpeakerEvent> burst;
  for (int i = 0; i < 300; ++i) {
    burst.push_back({i % 2 ? kOff : On(2000 + 10 * i), Us(2'000) + i * Us(3)});
  }
  burst.push_back({kOff, Us(3'000)});
  cases.push_back({"300 changes in a millisecond", burst});
  return cases;
}

TEST(SpeakerFeed, BlocksAddUpToTheWholeRun) {
  // The sound starts at machine time 7.3 s (the first key press); the pace
  // and hand-over rhythms vary.
  const MachineTime origin = Us(7'300'000);
  const struct {
    std::int64_t paceUs;
    int handOverEvery;
    std::int64_t lagUs;
  } rhythms[] = {{1000, 1, 0}, {1000, 4, 0},    {137, 29, 0},
                 {5000, 1, 0}, {1000, 1, 3000}, {200'000, 1, 150'000}};
  for (const Case& c : Cases()) {
    std::vector<SpeakerEvent> absolute = c.events;
    for (SpeakerEvent& e : absolute) e.time += origin;
    for (const auto& r : rhythms) {
      const MachineTime end = absolute.back().time + Us(20'000) + Us(r.paceUs);
      const Handed run = Feed(absolute, origin, end, r.paceUs, r.handOverEvery, r.lagUs);
      ASSERT_GT(run.samples.size(), 0u) << c.what;
      const std::vector<float> whole = RenderSpeaker(c.events, kRate, run.samples.size());
      std::size_t differing = 0;
      for (std::size_t i = 0; i < whole.size(); ++i) {
        if (std::fabs(whole[i] - run.samples[i]) > 1e-6f) ++differing;
      }
      EXPECT_EQ(differing, 0u) << c.what << ", a pace every " << r.paceUs
                               << " us, handed over every " << r.handOverEvery << ", " << r.lagUs
                               << " us late";
      // Rendered up to the last pace, less the few samples a change there
      // could still alter.
      const double lastPace = SamplePositionOf(end - origin - (end - origin) % Us(r.paceUs), kRate);
      EXPECT_LE(static_cast<double>(run.samples.size()), lastPace - kEdgeHalfWidth + 1) << c.what;
      EXPECT_GE(static_cast<double>(run.samples.size()), lastPace - kEdgeHalfWidth - 1) << c.what;
    }
  }
}

TEST(SpeakerFeed, ToneEdgesLieAtTheirMachineTimes) {
  const MachineTime origin = Us(2'000'000);
  const std::vector<SpeakerEvent> beep = {{On(200), origin + Us(10'000)},
                                          {kOff, origin + Us(40'500)}};
  const Handed run = Feed(beep, origin, origin + Us(60'000), 1000, 3);
  // 10 ms and 40.5 ms after the sound's start: samples 480 and 1944.
  EXPECT_NEAR(EdgePosition(run.samples, 480), 480.0, 1e-3);
  EXPECT_NEAR(EdgePosition(run.samples, 1944), 1944.0, 1e-3);
  // Silent before and after, the 200 Hz square wave between: a half cycle
  // of 120 samples.
  for (std::size_t i = 0; i <= 478; ++i) ASSERT_EQ(run.samples[i], 0.0f) << i;
  for (std::size_t i = 1946; i < run.samples.size(); ++i) ASSERT_EQ(run.samples[i], 0.0f) << i;
  const double half = (1193181 / 200) * static_cast<double>(kRate) / kPitClockHz / 2;
  EXPECT_NEAR(EdgePosition(run.samples, 600), 480.0 + half, 0.01);
  EXPECT_GT(std::fabs(run.samples[500]), 0.2f);
  EXPECT_LT(run.samples[500] * run.samples[650], -0.04f);
}

TEST(SpeakerFeed, HandsOverSamplesAsTheyFallDue) {
  // A long wait is rendered at once (the machine is 200 ms ahead of the
  // clock); the page takes only what its clock has reached.
  const MachineTime origin = Us(1'000'000);
  SpeakerFeed feed;
  feed.Start(kRate, origin);
  feed.Change(On(400), origin + Us(1'000));
  feed.RenderUpTo(origin + Us(201'000));
  const std::size_t rendered = feed.Pending().size();
  ASSERT_EQ(rendered, static_cast<std::size_t>(201 * kRate / 1000 - kEdgeHalfWidth + 1));
  const struct {
    std::int64_t clockUs;  // the page's clock, from the origin
    std::size_t due;       // pending samples before it
  } rows[] = {
      {-5'000, 0},   {0, 0},       {1, 1},  // sample 0 lies at the origin
      {20, 1},       {21, 2},               // sample 1 at 20.83 us
      {10'000, 480}, {250'000, 0},          // all of them, once the clock is past them
  };
  for (const auto& row : rows) {
    const std::size_t want = row.clockUs >= 250'000 ? rendered : row.due;
    EXPECT_EQ(feed.DueBefore(origin + Us(row.clockUs)), want) << row.clockUs << " us";
  }
  // Taking some moves the rest up; what is due is counted from there.
  const float after480 = feed.Pending()[480];
  feed.TakePending(480);
  EXPECT_EQ(feed.Pending().size(), rendered - 480);
  EXPECT_EQ(feed.Pending()[0], after480);
  EXPECT_EQ(feed.DueBefore(origin + Us(10'000)), 0u);
  EXPECT_EQ(feed.DueBefore(origin + Us(20'000)), 480u);
  feed.TakePending(rendered);
  EXPECT_TRUE(feed.Pending().empty());
  EXPECT_EQ(feed.DueBefore(origin + Us(300'000)), 0u);
}

TEST(SpeakerFeed, TheSoundStartsWithTheRecentPast) {
  // The page's sound may start a little after the key whose click should
  // be heard: the feed starts from a moment back and replays the changes
  // since then, exactly where they were.
  const MachineTime origin = Us(3'000'000);
  const struct {
    const char* what;
    std::vector<SpeakerEvent> before;  // changes before Start, absolute
    std::vector<SpeakerEvent> heard;   // what is heard, from the origin on
  } rows[] = {
      {"a click after the origin, before the start",
       {{On(1000), origin + Us(12'000)}, {kOff, origin + Us(14'000)}},
       {{On(1000), Us(12'000)}, {kOff, Us(14'000)}}},
      {"a click before the origin is not heard",
       {{On(1000), origin - Us(30'000)}, {kOff, origin - Us(28'000)}},
       {}},
      {"a tone that began long before still sounds from the first sample",
       {{On(300), origin - Us(1'000'000)}, {kOff, origin + Us(20'000)}},
       {{On(300), Us(0)}, {kOff, Us(20'000)}}},
      {"a tone that began within the history",
       {{On(300), origin - Us(100'000)}, {kOff, origin + Us(20'000)}},
       {{On(300), Us(0)}, {kOff, Us(20'000)}}},
  };
  for (const auto& row : rows) {
    SpeakerFeed feed;
    for (const SpeakerEvent& e : row.before) feed.Change(e.state, e.time);
    EXPECT_TRUE(feed.Pending().empty()) << row.what;
    feed.Start(kRate, origin);
    feed.RenderUpTo(origin + Us(40'000));
    const std::vector<float>& got = feed.Pending();
    ASSERT_GT(got.size(), 1900u) << row.what;
    // A tone under way at the origin starts at the first sample the
    // synthesizer can still change: one sample in.
    std::vector<SpeakerEvent> heard = row.heard;
    if (!heard.empty() && heard.front().time == MachineTime::zero()) {
      heard.front().time = std::chrono::seconds(1) / kRate;
    }
    const std::vector<float> expected = RenderSpeaker(heard, kRate, got.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < got.size(); ++i) {
      if (std::fabs(expected[i] - got[i]) > 1e-6f) ++differing;
    }
    EXPECT_EQ(differing, 0u) << row.what;
    bool sound = false;
    for (const float v : got) sound |= v != 0.0f;
    EXPECT_EQ(sound, !row.heard.empty()) << row.what;
  }
}

TEST(SpeakerFeed, KeepsTheFirstKeysClickHoweverLateTheSoundStarts) {
  // The key that allows the sound comes at `key`; the browser's sound
  // starts two seconds later.  Kept from the key on, the click and what
  // followed are heard from the origin, exactly where they were (the
  // history alone reaches back only kHistory).
  const MachineTime key = Us(5'000'000);
  const std::vector<SpeakerEvent> played = {
      {On(500), key + Us(1'000)}, {kOff, key + Us(21'000)},       {On(350), key + Us(41'000)},
      {kOff, key + Us(61'000)},   {On(400), key + Us(1'500'000)}, {kOff, key + Us(1'700'000)}};
  SpeakerFeed feed;
  feed.Change(On(900), key - Us(2'000'000));  // a tone long over
  feed.Change(kOff, key - Us(1'900'000));
  feed.KeepFrom(key);
  for (const SpeakerEvent& e : played) feed.Change(e.state, e.time);
  feed.Start(kRate, key);
  feed.RenderUpTo(key + Us(2'000'000));
  const std::vector<float>& got = feed.Pending();
  ASSERT_GT(got.size(), static_cast<std::size_t>(kRate));
  std::vector<SpeakerEvent> heard;
  for (const SpeakerEvent& e : played) heard.push_back({e.state, e.time - key});
  const std::vector<float> expected = RenderSpeaker(heard, kRate, got.size());
  std::size_t differing = 0;
  for (std::size_t i = 0; i < got.size(); ++i) {
    if (std::fabs(expected[i] - got[i]) > 1e-6f) ++differing;
  }
  EXPECT_EQ(differing, 0u);
}

}  // namespace
}  // namespace pc::web
