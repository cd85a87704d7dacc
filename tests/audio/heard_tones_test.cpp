// How the sound tests hear a recording: the recorded pieces put on the
// host's clock by their arrival, and held against the tones the program
// sounded.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "support/pulse_game.h"
#include "support/pulse_recorder.h"

namespace testing_support {
namespace {

constexpr int kRate = 48000;
constexpr std::uint32_t k400Hz = 2982;  // 400.13 Hz

// A 200 ms tone of 400 Hz due at host time `dueMs`, at the same machine time.
TracedTone Step(double dueMs) {
  const auto at =
      std::chrono::duration_cast<pc::HostTime>(std::chrono::duration<double, std::milli>(dueMs));
  TracedTone t;
  t.start = pc::MachineTime{static_cast<std::int64_t>(dueMs * 1e9)};
  t.length = pc::MachineTime{static_cast<std::int64_t>(200 * 1e9)};
  t.divisor = k400Hz;
  t.due = at;
  return t;
}

// Its piece as the recording has it, heard from `hostMs` on (the recording
// started at host time 0).
RecordedPiece Heard(double hostMs, double lengthMs = 200) {
  RecordedPiece p;
  p.tone.start = hostMs * kRate / 1000;
  p.tone.stop = p.tone.start + lengthMs * kRate / 1000;
  p.tone.halfPeriod = kRate / (2.0 * pc::kPitClockHz / k400Hz);
  p.hostMs = hostMs;
  return p;
}

TEST(HearRecording, ATonePartlyGoneDoesNotTakeTheNextOnesPieceAndAMovedOneIsFound) {
  struct Case {
    const char* what;
    std::vector<double> due;    // of the tones sounded, in ms
    std::vector<double> heard;  // the recorded pieces' starts
    // For each tone sounded, where it is heard (0: not at all).
    std::vector<double> expected;
  };
  const Case cases[] = {
      // The card came back in the first tone's middle, and the recording
      // began after it: its rest is not a piece.
      {"a tone that began while no sink played",
       {1000, 1250, 1500, 2500},
       {1280.6, 1530.6, 2530.6},
       {0, 1280.6, 1530.6, 2530.6}},
      // A stall of the host moved the sound 250 ms on from the fifth tone:
      // past its own span, nearer to where the sixth belongs than to its
      // own place, but not where the sixth is heard.
      {"tones moved by a stall",
       {1000, 1300, 1600, 1900, 2200, 2500, 2800},
       {1030.6, 1330.6, 1630.6, 1930.6, 2480.6, 2780.6, 3080.6},
       {1030.6, 1330.6, 1630.6, 1930.6, 2480.6, 2780.6, 3080.6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<TracedTone> sounded;
    for (double due : c.due) sounded.push_back(Step(due));
    std::vector<RecordedPiece> pieces;
    for (double at : c.heard) pieces.push_back(Heard(at));
    SoundGame game;
    HearRecording(sounded, pieces, {}, game);
    ASSERT_EQ(game.tones.size(), c.expected.size());
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_EQ(game.tones[i].pieces, c.expected[i] > 0 ? 1 : 0) << "tone " << i;
      EXPECT_DOUBLE_EQ(game.tones[i].hostMs, c.expected[i]) << "tone " << i;
    }
    EXPECT_EQ(game.extra, 0) << game.faults;
  }
}

TEST(ArrivalClock, TimesEachSampleByTheFirstPiecesAfterItAndNotByASinkThatRendersFurtherAhead) {
  // Pieces of 20 ms arrive as the sink plays them, a few ms late at times;
  // at 5 s the program's stream leaves the sink, which renders 17 ms
  // further ahead from then on: 816 samples more come at once.
  ArrivalClock clock(kRate);
  std::int64_t count = 0;
  for (int i = 1; i <= 400; ++i) {
    count += 960;
    if (i == 250) count += 816;
    const std::int64_t played = (i < 250 ? count : count - 816) * 1'000'000'000 / kRate;
    const std::int64_t late = (i % 7) * 500'000;
    clock.Add(count, played + late);
  }
  // Sample 4.5 s in, and one after the leaving.
  const double early = 4.5 * kRate, after = 6.0 * kRate + 816;
  EXPECT_NEAR(clock.HostTimeOf(early) / 1e6, 4500.0 - 17.0, 0.1) << "untimed, put early";
  clock.TimeUpTo(4'990'000'000);
  EXPECT_NEAR(clock.HostTimeOf(early) / 1e6, 4500.0, 0.1);
  // A sample that came only after it is still timed, by the pieces there.
  EXPECT_NEAR(clock.HostTimeOf(after) / 1e6, 6000.0, 0.1);
}

}  // namespace
}  // namespace testing_support
