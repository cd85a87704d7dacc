// The speaker's sound: band-limited square waves rendered offline with exact
// edges, and the live stream's queue and clock mapping driven by simulated
// sound-card callbacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <thread>
#include <vector>

#include "host/audio/speaker_colour.h"
#include "host/audio/speaker_stream.h"
#include "host/audio/speaker_synth.h"
#include "host/audio/spsc_ring.h"
#include "host/audio/volume_ramp.h"
#include "support/printers.h"
#include "support/speaker_audio.h"

namespace pc {
namespace {

using testing_support::EdgePosition;
using testing_support::RenderSpeaker;

constexpr int kRate = 48000;
constexpr double kA = kSpeakerAmplitude;

// The divisor Sound(hz) programs.
std::uint32_t DivisorOf(std::uint32_t hz) { return 1193181 / hz; }
double HzOf(std::uint32_t divisor) { return static_cast<double>(kPitClockHz) / divisor; }
SpeakerState On(std::uint32_t divisor) { return SpeakerState{true, divisor}; }
const SpeakerState kOff{};

// Where machine time t falls, in samples at kRate.
double At(MachineTime t) {
  return static_cast<double>(static_cast<long double>(t.count()) * kRate /
                             MachineTime::period::den);
}
// A machine time in picoseconds.
constexpr MachineTime Ps(std::int64_t ps) { return MachineTime{ps}; }
using std::chrono::milliseconds;

// One tone of `ms` milliseconds from `start`.
std::vector<SpeakerEvent> Tone(std::uint32_t divisor, MachineTime start, MachineTime length) {
  return {{On(divisor), start}, {kOff, start + length}};
}

// Sample `i` (0 or more) of `v`; the tests count samples as positions.
float Sample(const std::vector<float>& v, std::int64_t i) { return v[static_cast<std::size_t>(i)]; }
std::int64_t Size(const std::vector<float>& v) { return static_cast<std::int64_t>(v.size()); }

// Index of the first and last sample that is not exactly 0 in [from, to).
std::int64_t FirstSound(const std::vector<float>& v, std::int64_t from = 0) {
  for (auto i = from; i < Size(v); ++i) {
    if (Sample(v, i) != 0.0f) return i;
  }
  return -1;
}
std::int64_t LastSound(const std::vector<float>& v, std::int64_t from, std::int64_t to) {
  for (auto i = to - 1; i >= from; --i) {
    if (Sample(v, i) != 0.0f) return i;
  }
  return -1;
}

// Spans of sound (start and end edge positions), split at runs of exact
// silence of at least 8 samples.
struct Span {
  double start, end;
};
std::vector<Span> SoundSpans(const std::vector<float>& v) {
  std::vector<Span> spans;
  std::int64_t i = 0;
  const std::int64_t n = Size(v);
  while ((i = FirstSound(v, i)) >= 0) {
    std::int64_t j = i, quiet = 0;
    while (j < n && quiet < 8) {
      quiet = Sample(v, j) == 0.0f ? quiet + 1 : 0;
      ++j;
    }
    const std::int64_t last = LastSound(v, i, j);
    // The first sound is one sample ahead of its edge's sample, the last
    // one behind.
    spans.push_back({EdgePosition(v, i + 1), EdgePosition(v, last - 1)});
    i = j;
  }
  return spans;
}

// Magnitude spectrum (dB against the strongest bin) of the first 2^k samples
// from `from`, through a 4-term Blackman-Harris window.
std::vector<double> SpectrumDb(const std::vector<float>& v, std::size_t from, std::size_t n) {
  std::vector<std::complex<double>> a(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double x = 2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n);
    const double w =
        0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) - 0.01168 * std::cos(3 * x);
    a[i] = v[from + i] * w;
  }
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (std::size_t len = 2; len <= n; len <<= 1) {
    const auto w = std::polar(1.0, -2.0 * std::numbers::pi / static_cast<double>(len));
    for (std::size_t i = 0; i < n; i += len) {
      std::complex<double> wk = 1.0;
      for (std::size_t k = 0; k < len / 2; ++k, wk *= w) {
        const auto u = a[i + k], t = a[i + k + len / 2] * wk;
        a[i + k] = u + t;
        a[i + k + len / 2] = u - t;
      }
    }
  }
  std::vector<double> db(n / 2);
  double peak = 0.0;
  for (std::size_t i = 0; i < n / 2; ++i) peak = std::max(peak, std::abs(a[i]));
  for (std::size_t i = 0; i < n / 2; ++i) db[i] = 20.0 * std::log10(std::abs(a[i]) / peak + 1e-30);
  return db;
}

// ---------------------------------------------------------------- the step

TEST(BandLimitedStep, RisesMonotonicallyFromZeroToOneAroundItsEdge) {
  EXPECT_EQ(BandLimitedStep(-2.0), 0.0);
  EXPECT_EQ(BandLimitedStep(2.0), 1.0);
  EXPECT_DOUBLE_EQ(BandLimitedStep(0.0), 0.5);
  double previous = 0.0;
  for (double x = -2.0; x <= 2.0; x += 1.0 / 64) {
    const double h = BandLimitedStep(x);
    EXPECT_GE(h, previous) << x;
    EXPECT_NEAR(h + BandLimitedStep(-x), 1.0, 1e-12) << x;
    previous = h;
  }
  // Sampled at any phase, the steps of an edge add up to the whole step:
  // no level is gained or lost however an edge falls between samples.
  for (double phase : {0.0, 0.1, 0.5, 0.77}) {
    double sum = 0.0;
    for (int k = -2; k <= 2; ++k)
      sum += BandLimitedStep(k + phase) - BandLimitedStep(k + phase - 1);
    EXPECT_NEAR(sum, 1.0, 1e-12) << phase;
  }
}

// ---------------------------------------------------------------- offline

TEST(SpeakerSynth, ToneIsSilentOutsideItsEdgesWhereverItFallsBetweenSamples) {
  // Starts at whole samples and between them.
  const MachineTime starts[] = {Milliseconds(20), Milliseconds(20) + Ps(5'208'333),
                                Milliseconds(20) + Ps(10'416'667), Milliseconds(33) + Ps(1)};
  for (const MachineTime start : starts) {
    const MachineTime end = start + Milliseconds(20);
    const auto v = RenderSpeaker(Tone(DivisorOf(500), start, Milliseconds(20)), kRate, 4800);
    const double t0 = At(start), t1 = At(end);
    for (std::size_t i = 0; i < v.size(); ++i) {
      const double n = static_cast<double>(i);
      if (n <= t0 - kEdgeHalfWidth || n >= t1 + kEdgeHalfWidth) {
        ASSERT_EQ(v[i], 0.0f) << "sample " << i << " of the tone at " << t0;
      }
    }
    EXPECT_EQ(FirstSound(v), static_cast<std::int64_t>(std::floor(t0)) - 1);
    EXPECT_NEAR(EdgePosition(v, std::llround(t0)), t0, 1e-6);
    // Peak at the set level, never beyond.
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    EXPECT_FLOAT_EQ(*hi, kA);
    EXPECT_FLOAT_EQ(*lo, -kA);
  }
}

TEST(SpeakerSynth, TwentyMillisecondToneLasts960Samples) {
  // A 440 Hz tone (its last flip well clear of its end) and a tone at the
  // lowest pitch, whose first half cycle outlasts it: one pulse, whose area
  // is its length.
  struct Case {
    std::uint32_t divisor;
    MachineTime start;
  };
  const Case cases[] = {{DivisorOf(440), Milliseconds(10)},
                        {DivisorOf(440), Milliseconds(10) + Ps(7'291'667)},
                        {65536, Milliseconds(10)},
                        {65536, Milliseconds(10) + Ps(13'541'667)}};
  for (const Case& c : cases) {
    const auto v = RenderSpeaker(Tone(c.divisor, c.start, Milliseconds(20)), kRate, 2400);
    const auto spans = SoundSpans(v);
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_NEAR(spans[0].start, At(c.start), 1e-6);
    EXPECT_NEAR(spans[0].end - spans[0].start, 960.0, 1e-6) << c.divisor;
    if (c.divisor == 65536) {
      double area = 0.0;
      for (float x : v) area += x;
      EXPECT_NEAR(area / kA, 960.0, 1e-3);
    }
  }
}

TEST(SpeakerSynth, ToneSoundsAtThePitchTheTimerGives) {
  const std::uint32_t divisor = DivisorOf(500);
  const auto v = RenderSpeaker(Tone(divisor, Milliseconds(5), Milliseconds(20)), kRate, 2400);
  // Zero crossings inside the tone: its 19 flips, half a period apart, each
  // placed exactly by the edge's own shape.
  std::vector<double> crossings;
  for (std::int64_t i = 264; i + 1 < 1176; ++i) {
    const float a = Sample(v, i), b = Sample(v, i + 1);
    if ((a > 0) != (b > 0) && a != 0 && b != 0) {
      crossings.push_back(EdgePosition(v, i));
    }
  }
  ASSERT_EQ(crossings.size(), 19u);
  const double half = (crossings.back() - crossings.front()) / 18.0;
  EXPECT_NEAR(kRate / (2.0 * half), HzOf(divisor), 1e-6);
  EXPECT_NEAR(kRate / (2.0 * half), 500.0, 0.1);

  // A longer tone's spectrum peaks at the same pitch.
  const auto w = RenderSpeaker(Tone(divisor, Ps(0), Milliseconds(1500)), kRate, 65536);
  const auto db = SpectrumDb(w, 0, 65536);
  const auto peak = std::max_element(db.begin(), db.end()) - db.begin();
  EXPECT_NEAR(static_cast<double>(peak) * kRate / 65536, HzOf(divisor), kRate / 65536.0);
}

TEST(SpeakerSynth, HarmonicsAboveHalfTheRateDoNotFoldBackAudibly) {
  // 1235 Hz: most harmonics that a naive square folds back land between
  // the tone's own harmonics, where they would show.  Checked up to 16 kHz,
  // where a fold-back would be heard as a whine.
  const std::uint32_t divisor = DivisorOf(1234);
  const double f = HzOf(divisor);
  const std::size_t n = 65536;
  const auto v = RenderSpeaker(Tone(divisor, Ps(0), Milliseconds(1500)), kRate, n);
  // The same tone as a naive square, sampled without band-limiting.
  std::vector<float> naive(n);
  for (std::size_t i = 0; i < n; ++i) {
    naive[i] = std::fmod(static_cast<double>(i) * f / kRate, 1.0) < 0.5 ? kA : -kA;
  }
  auto worstAlias = [&](const std::vector<double>& db) {
    double worst = -400.0;
    const double binHz = static_cast<double>(kRate) / static_cast<double>(n);
    for (std::size_t b = static_cast<std::size_t>(20 / binHz);
         static_cast<double>(b) < 16000 / binHz; ++b) {
      const double hz = static_cast<double>(b) * binHz;
      const double nearestOdd = 2.0 * std::round((hz / f - 1.0) / 2.0) + 1.0;
      if (std::abs(hz - nearestOdd * f) > 8 * binHz) worst = std::max(worst, db[b]);
    }
    return worst;
  };
  const auto db = SpectrumDb(v, 0, n);
  const double limited = worstAlias(db);
  const double plain = worstAlias(SpectrumDb(naive, 0, n));
  EXPECT_LT(limited, -55.0);
  EXPECT_GT(plain, -40.0) << "the naive square should show its aliases";
  // Still a square wave: the third harmonic a third of the fundamental.
  const auto bin = [&](double hz) { return static_cast<std::size_t>(std::lround(hz * n / kRate)); };
  double third = -400.0;
  for (std::size_t b = bin(3 * f) - 2; b <= bin(3 * f) + 2; ++b) third = std::max(third, db[b]);
  EXPECT_NEAR(third, 20 * std::log10(1.0 / 3.0), 1.5);
}

TEST(SpeakerSynth, WaveCarriesNoDirectCurrent) {
  for (const std::uint32_t hz : {100u, 440u, 1000u}) {
    const auto v = RenderSpeaker(Tone(DivisorOf(hz), Ps(0), Milliseconds(1000)), kRate, kRate);
    double sum = 0.0;
    for (float x : v) sum += x;
    // At most what the half cycle the tone ends in leaves over.
    EXPECT_LT(std::abs(sum / kRate), kA / 1000.0) << hz;
  }
}

TEST(SpeakerSynth, NewDivisorTakesEffectWhenTheRunningHalfCycleEnds) {
  // 1000 Hz (half cycle 24 samples), switched to 500 Hz in the middle of its
  // third half cycle: the flip that ends it stays where it was due.
  const std::uint32_t fast = DivisorOf(1000), slow = DivisorOf(500);
  const double start = 96.0;
  const double halfFast = fast * kRate / (2.0 * kPitClockHz);
  const double halfSlow = slow * kRate / (2.0 * kPitClockHz);
  const MachineTime t0 = Milliseconds(2);
  const std::vector<SpeakerEvent> events = {
      {On(fast), t0}, {On(slow), t0 + Milliseconds(1) + Ps(250'000'000)}, {kOff, Milliseconds(30)}};
  const auto v = RenderSpeaker(events, kRate, 1600);
  const double flips[] = {start + halfFast, start + 2 * halfFast, start + 3 * halfFast,
                          start + 3 * halfFast + halfSlow, start + 3 * halfFast + 2 * halfSlow};
  for (const double flip : flips) {
    EXPECT_NEAR(EdgePosition(v, std::llround(flip)), flip, 1e-6);
  }
}

TEST(SpeakerSynth, PitchesBeyondHalfTheSampleRateAreSilent) {
  for (const std::uint32_t divisor : {1u, 2u, 24u}) {
    const auto v = RenderSpeaker(Tone(divisor, Milliseconds(1), Milliseconds(10)), kRate, 960);
    EXPECT_EQ(FirstSound(v), -1) << divisor;
  }
}

TEST(SpeakerSynth, SixteenBitOutputPeaksAtAQuarterOfFullScale) {
  SpeakerSynth synth(kRate);
  ASSERT_TRUE(synth.Change(On(DivisorOf(440)), 10.0));
  std::vector<std::int16_t> out(4800);
  synth.Render(out.data(), out.size());
  const auto [lo, hi] = std::minmax_element(out.begin(), out.end());
  EXPECT_EQ(*hi, 8192);
  EXPECT_EQ(*lo, -8192);
  EXPECT_EQ(out[0], 0);
}

TEST(SpeakerSynth, ChangeTooLateForItsEdgeIsMovedToTheEarliestPlace) {
  SpeakerSynth synth(kRate);
  std::vector<float> out(200);
  synth.Render(out.data(), 100);
  EXPECT_DOUBLE_EQ(synth.EarliestChange(), 101.0);
  ASSERT_TRUE(synth.Change(On(65536), 20.0));
  synth.Render(out.data() + 100, 100);
  EXPECT_EQ(FirstSound(out), 100);
  EXPECT_NEAR(EdgePosition(out, 101), 101.0, 1e-6);
}

// ---------------------------------------------------------------- the queue

TEST(SpscRing, HandsEveryItemOverInOrderBetweenTwoThreads) {
  SpscRing<std::uint32_t, 64> ring;
  constexpr std::uint32_t kItems = 200'000;
  std::thread producer([&] {
    for (std::uint32_t i = 0; i < kItems;) {
      if (ring.Push(i))
        ++i;
      else
        std::this_thread::yield();
    }
  });
  std::uint32_t expected = 0;
  while (expected < kItems) {
    if (const std::uint32_t* item = ring.Front()) {
      ASSERT_EQ(*item, expected);
      ring.Pop();
      ++expected;
    } else {
      std::this_thread::yield();
    }
  }
  producer.join();
  EXPECT_EQ(ring.Front(), nullptr);
}

TEST(SpscRing, RefusesItemsWhenFull) {
  SpscRing<int, 4> ring;
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(ring.Push(i));
  EXPECT_FALSE(ring.Push(4));
  ASSERT_NE(ring.Front(), nullptr);
  ring.Pop();
  EXPECT_TRUE(ring.Push(5));
  std::vector<int> got;
  while (const int* x = ring.Front()) {
    got.push_back(*x);
    ring.Pop();
  }
  EXPECT_EQ(got, (std::vector<int>{1, 2, 3, 5}));
}

// ---------------------------------------------------------------- the stream

// A sound card whose callbacks ask for 256 samples at a time on its own
// clock, `drift` fast against the host's, each callback up to `jitter`
// late; and a paced game whose machine time runs with the host clock.  The
// card may stop for a while (it ran dry and took up again later), and the
// game's thread too (its changes reach the stream late, or the pacer goes
// on from a new epoch, so that host times run ahead of machine time).
struct SimulatedCard {
  static constexpr int kBlock = 256;

  explicit SimulatedCard(double cardDrift = 0.0, HostTime cardJitter = {})
      : drift(cardDrift), jitter(cardJitter) {}

  // Runs callbacks up to `until` on the host clock, pushing each change the
  // moment the game reaches it (plus `delays`, of each change).
  void Run(std::vector<SpeakerEvent> script, HostTime until,
           const std::vector<HostTime>& delays = {}) {
    std::size_t next = 0;
    for (;;) {
      seed = seed * 6364136223846793005u + 1442695040888963407u;
      const auto span = static_cast<std::uint64_t>(jitter.count());
      const HostTime late{span > 0 ? static_cast<std::int64_t>((seed >> 33) % span) : 0};
      const HostTime callback = CallbackTimeOf(static_cast<double>(frames)) + late;
      if (callback > until) break;
      for (; next <= script.size(); ++next) {
        // The player's pause comes after the changes up to its machine
        // time, and its end before those after.
        const bool after = next == script.size() || script[next].time > pauseAt;
        if (after && !paused && HostOf(pauseAt) + pauseLate <= callback) {
          stream.Pause(pauseAt, HostOf(pauseAt));
          paused = true;
        }
        if (after && paused && !resumed && HostOf(pauseAt) + pauseFor + resumeLate <= callback) {
          stream.Resume(pauseAt, HostOf(pauseAt) + pauseFor, pauseFor);
          resumed = true;
        }
        if (next == script.size() || (after && pauseAt != MachineTime::max() && !resumed)) break;
        const HostTime host =
            HostOf(script[next].time) + (after && resumed ? pauseFor : HostTime{});
        const HostTime delay = next < delays.size() ? delays[next] : HostTime{};
        if (host + delay > callback) break;
        stream.Push(script[next].state, script[next].time, host);
      }
      stream.Flush();
      if (resumes && callback >= stopsAt + stopsFor) {
        // A new card, opened after the old one went away.
        stream.Resume();
        resumes = false;
      }
      out.resize(frames + kBlock);
      stream.Render(out.data() + frames, kBlock, callback);
      frames += kBlock;
    }
  }
  // The host time a change at `t` is due at, as the pacer gives it.
  HostTime HostOf(MachineTime t) const {
    const HostTime host = hostBase + std::chrono::duration_cast<HostTime>(t);
    return t >= epochMovesAt ? host + epochMovesBy : host;
  }
  // When the card asks for sample `position`, without the jitter.
  HostTime CallbackTimeOf(double position) const {
    const HostTime at{static_cast<std::int64_t>(position * 1e9 / (kRate * (1.0 + drift)))};
    return at >= stopsAt ? at + stopsFor : at;
  }
  // How far the sound at sample `position` is from where it was aimed: the
  // stream's latency after the due time of the change at `t`, on the card's
  // clock as its callbacks show it (half the jitter late, on the whole).
  double MsOffAim(double position, MachineTime t) const {
    return ToMilliseconds(CallbackTimeOf(position) + jitter / 2 -
                          (HostOf(t) + stream.config().latency));
  }

  SpeakerStream stream;
  double drift;
  HostTime jitter;
  std::uint64_t seed = 1;
  HostTime hostBase{};
  // From `stopsAt` on the card runs `stopsFor` later; from machine time
  // `epochMovesAt` on the game's changes are due `epochMovesBy` later.
  HostTime stopsAt = HostTime::max(), stopsFor{};
  // The card does not take up again: the stream is told a new one starts.
  bool resumes = false;
  MachineTime epochMovesAt = MachineTime::max();
  HostTime epochMovesBy{};
  // The player pauses at machine time `pauseAt` for `pauseFor`.
  MachineTime pauseAt = MachineTime::max();
  HostTime pauseFor{};
  // The pause, and its end, reach the stream this much after their time.
  HostTime pauseLate{}, resumeLate{};
  bool paused = false, resumed = false;
  std::size_t frames = 0;
  std::vector<float> out;
};

// 64 clicks of 20 ms, 130 1/12 ms apart (the silences long enough to
// follow a card): started at every phase against the callbacks.
std::vector<SpeakerEvent> Clicks() {
  std::vector<SpeakerEvent> script;
  for (int i = 0; i < 64; ++i) {
    const MachineTime t = Milliseconds(100) + i * (Milliseconds(130) + Ps(83'333'333));
    script.push_back({On(DivisorOf(440)), t});
    script.push_back({kOff, t + Milliseconds(20)});
  }
  return script;
}

// `count` clicks a second apart from 100 ms on: `hz1` for 20 ms, 20 ms of
// silence, `hz2` for 20 ms.  The wolf's is 500 Hz and 350 Hz; at 440 Hz and
// 330 Hz no flip of the wave falls on a tone's end, and the edges of the
// tones measure exactly.
std::vector<SpeakerEvent> WolfClicks(int count = 4, std::uint32_t hz1 = 500,
                                     std::uint32_t hz2 = 350) {
  std::vector<SpeakerEvent> script;
  for (int i = 0; i < count; ++i) {
    const MachineTime t = Milliseconds(100) + i * Milliseconds(1000);
    script.push_back({On(DivisorOf(hz1)), t});
    script.push_back({kOff, t + Milliseconds(20)});
    script.push_back({On(DivisorOf(hz2)), t + Milliseconds(40)});
    script.push_back({kOff, t + Milliseconds(60)});
  }
  return script;
}

// Every tone of the script (rendered in `card`) as long as its machine time
// says to a millionth of a sample, and so every silence under 100 ms; a
// longer one within the trim the stream may give it.  The tones in `card`
// must be as many as the script's.  `far` allows the longer silences any
// length.
void ExpectLengthsKept(const SimulatedCard& card, const std::vector<SpeakerEvent>& script,
                       bool far = false) {
  const auto spans = SoundSpans(card.out);
  ASSERT_EQ(spans.size() * 2, script.size());
  for (std::size_t i = 0; i < spans.size(); ++i) {
    const MachineTime start = script[2 * i].time, end = script[2 * i + 1].time;
    EXPECT_NEAR(spans[i].end - spans[i].start, At(end) - At(start), 1e-6) << "tone " << i;
    if (i == 0) continue;
    const MachineTime silence = start - script[2 * i - 1].time;
    const bool isLong = silence >= SpeakerStream::kLongSilence;
    if (far && isLong) continue;
    EXPECT_NEAR(spans[i].start - spans[i - 1].end, At(silence),
                (isLong ? At(silence) * SpeakerStream::kTrim : 0.0) + 1e-6)
        << "silence before tone " << i;
  }
}

TEST(SpeakerStream, TonesLeaveTheCallbackAtTheirLatencyAndKeepTheirLengths) {
  struct Case {
    const char* name;
    double drift;
    HostTime jitter;
  };
  const Case cases[] = {
      {"steady card", 0.0, HostTime{}},
      {"callbacks up to 1.5 ms late", 0.0, std::chrono::microseconds(1500)},
      // PulseAudio's null sink counts whole microseconds a chunk: 0.03 %.
      {"clock 0.03 % fast, jittery", 0.0003, milliseconds(1)},
      {"clock 0.05 % slow", -0.0005, HostTime{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimulatedCard card(c.drift, c.jitter);
    const std::vector<SpeakerEvent> script = Clicks();
    card.Run(script, HostTime{8'600'000'000});
    const auto stats = card.stream.Stats();
    EXPECT_EQ(stats.toneStarts, 64u);
    EXPECT_EQ(stats.lateChanges, 0u);
    EXPECT_EQ(stats.stalls, 0u);
    EXPECT_EQ(stats.outOfStep, 0u);
    // The latency and at most one block of the card.
    EXPECT_LE(stats.maxStartLatency, card.stream.config().latency + milliseconds(6));
    ExpectLengthsKept(card, script);
    // Every tone within a millisecond of its aim, the first ones too.
    const auto spans = SoundSpans(card.out);
    for (std::size_t i = 0; i < spans.size(); ++i) {
      EXPECT_NEAR(card.MsOffAim(spans[i].start, script[2 * i].time), 0.0, 1.0) << i;
    }
  }
}

TEST(SpeakerStream, AClickKeepsItsSilenceOnACardThatDrifts) {
  for (const double drift : {0.0, -0.025, 0.025, -0.05}) {
    SCOPED_TRACE(drift);
    SimulatedCard card(drift, std::chrono::microseconds(500));
    card.Run(WolfClicks(), HostTime{4'500'000'000});
    const auto spans = SoundSpans(card.out);
    ASSERT_EQ(spans.size(), 8u);
    // Within a sample (where the wave's last edge falls): a line moved
    // inside the click would shift its second half by milliseconds.
    for (std::size_t i = 0; i < spans.size(); i += 2) {
      EXPECT_NEAR(spans[i].end - spans[i].start, 960.0, 1.0) << i;
      EXPECT_NEAR(spans[i + 1].start - spans[i].end, 960.0, 1.0) << i;
      EXPECT_NEAR(spans[i + 1].end - spans[i + 1].start, 960.0, 1.0) << i;
    }
  }
}

TEST(SpeakerStream, SteadyClocksKeepOneLineAndExactSpacing) {
  SimulatedCard card;
  card.Run(Clicks(), HostTime{8'600'000'000});
  const auto spans = SoundSpans(card.out);
  ASSERT_EQ(spans.size(), 64u);
  for (std::size_t i = 1; i < spans.size(); ++i) {
    // 130 1/12 ms apart in machine time, and as far apart in samples.
    EXPECT_NEAR(spans[i].start - spans[i - 1].start, 6240.0 + 4.0, 1e-6) << i;
  }
}

TEST(SpeakerStream, FollowsACardsDriftBySilencesAloneAndStaysOnItsAim) {
  // A minute of clicks on a card 0.05 % fast or slow: 30 ms apart by the
  // end, were the stream not to follow.  It does, a part in a thousand of
  // each silence at most, and the tones keep their lengths.
  for (const double drift : {0.0005, -0.0005}) {
    SCOPED_TRACE(drift);
    SimulatedCard card(drift, milliseconds(1));
    const std::vector<SpeakerEvent> script = WolfClicks(60, 440, 330);
    card.Run(script, HostTime{60'500'000'000});
    ExpectLengthsKept(card, script);
    const auto spans = SoundSpans(card.out);
    EXPECT_NEAR(card.MsOffAim(spans.back().start, script[script.size() - 2].time), 0.0, 1.0);
    EXPECT_NEAR(card.stream.Stats().drift, drift, 1e-4);
    EXPECT_EQ(card.stream.Stats().outOfStep, 0u);
  }
}

TEST(SpeakerStream, ACardFarOffItsRateHasOnlyLongSilencesMoved) {
  // SDL's disk writer runs a few per cent slow; a card may run fast.  A
  // click and a tune like the loss tune (at pitches whose flips fall on no
  // tone's end, so that the edges measure exactly): the 500 ms and 700 ms
  // pauses may follow the card, the click's 20 ms and the tune's 2 ms
  // between two notes may not.
  for (const double drift : {-0.03, 0.03}) {
    SCOPED_TRACE(drift);
    SimulatedCard card(drift);
    std::vector<SpeakerEvent> script;
    MachineTime t = Milliseconds(100);
    auto note = [&](int hz, int ms) {
      if (hz) {
        script.push_back({On(DivisorOf(static_cast<std::uint32_t>(hz))), t});
        script.push_back({kOff, t + Milliseconds(ms)});
      }
      t += Milliseconds(ms);
    };
    for (int i = 0; i < 8; ++i) {
      note(440, 20), note(0, 20), note(330, 20), note(0, 500);
      note(930, 90), note(0, 700), note(470, 45), note(0, 2), note(130, 45), note(0, 300);
    }
    card.Run(script, std::chrono::duration_cast<HostTime>(t) + milliseconds(100));
    ExpectLengthsKept(card, script, true);
    const auto stats = card.stream.Stats();
    EXPECT_GT(stats.outOfStep, 0u);
    EXPECT_EQ(stats.lateChanges, 0u);
    EXPECT_EQ(stats.stalls, 0u);
    // Never further off its aim than what 1.4 s of sound without a long
    // silence brings at 3 %, and the line is back on it at the last click.
    const auto spans = SoundSpans(card.out);
    for (std::size_t i = 0; i < spans.size(); ++i) {
      EXPECT_LT(std::abs(card.MsOffAim(spans[i].start, script[2 * i].time)), 45.0) << i;
    }
    EXPECT_NEAR(card.MsOffAim(spans[spans.size() - 5].start, script[script.size() - 10].time), 0.0,
                1.0);
  }
}

// The stream's one stall, kept with its times (for the program's trace):
// from the last moment all was well to the moment the stream saw it, at
// least `span` apart.
void ExpectStallSpans(const pc::SpeakerStream& stream, HostTime span) {
  const std::optional<pc::SpeakerStream::Stall> stall = stream.StallAt(0);
  ASSERT_TRUE(stall.has_value());
  EXPECT_GT(stall->from.count(), 0);
  EXPECT_GE(stall->to - stall->from, span);
  EXPECT_FALSE(stream.StallAt(1).has_value());
}

TEST(SpeakerStream, AStallOfTheCardCostsAGapThenTheNextToneIsOnItsAim) {
  // 2.35 s in, between two clicks, the card stops for 50 ms and takes up
  // where it was, 50 ms late.
  SimulatedCard card;
  card.stopsAt = milliseconds(2350);
  card.stopsFor = milliseconds(50);
  const std::vector<SpeakerEvent> script = WolfClicks(5, 440, 330);
  card.Run(script, HostTime{5'000'000'000});
  const auto stats = card.stream.Stats();
  EXPECT_EQ(stats.stalls, 1u);
  // The card's callbacks came on time: the stream tells the stall by the
  // card's place, and gives it kStall before it saw it.
  ExpectStallSpans(card.stream, pc::SpeakerStream::kStall);
  const auto spans = SoundSpans(card.out);
  ASSERT_EQ(spans.size(), 10u);
  for (std::size_t i = 0; i < spans.size(); ++i) {
    EXPECT_NEAR(spans[i].end - spans[i].start, 960.0, 1e-6) << i;
    // Every click on its aim: the one after the stall too.
    EXPECT_NEAR(card.MsOffAim(spans[i].start, script[2 * i].time), 0.0, 1.0) << i;
  }
  for (std::size_t i = 1; i < spans.size(); i += 2) {
    EXPECT_NEAR(spans[i].start - spans[i - 1].end, 960.0, 1e-6) << i;
  }
}

TEST(SpeakerStream, ACardGoneForASecondSkipsWhatFellDueAndTheNextToneIsOnItsAim) {
  // The card goes away 2.35 s in, in a 500 ms tone, and another card takes
  // up a second later: the click due meanwhile is not played late, the
  // tone is not played on for good, and the click after is on its aim.
  SimulatedCard card;
  card.stopsAt = milliseconds(2350);
  card.stopsFor = milliseconds(1000);
  card.resumes = true;
  const std::vector<SpeakerEvent> all = WolfClicks(5, 440, 330);
  std::vector<SpeakerEvent> script(all.begin(), all.begin() + 12);
  script.push_back({On(DivisorOf(440)), Milliseconds(2200)});
  script.push_back({kOff, Milliseconds(2700)});
  script.insert(script.end(), all.begin() + 12, all.end());
  card.Run(script, HostTime{5'000'000'000});
  // The clicks at 0.1, 1.1 and 2.1 s, the tone cut where the card went, and
  // the click at 4.1 s; the one at 3.1 s fell due while no card played.
  const auto spans = SoundSpans(card.out);
  ASSERT_EQ(spans.size(), 9u);
  EXPECT_LT(spans[6].end - spans[6].start, 200.0 * 48);
  const std::size_t clickSpans[] = {0, 1, 2, 3, 4, 5, 7, 8};
  const std::size_t clickStarts[] = {0, 2, 4, 6, 8, 10, 18, 20};
  for (std::size_t k = 0; k < 8; ++k) {
    const auto& span = spans[clickSpans[k]];
    EXPECT_NEAR(span.end - span.start, 960.0, 1e-6) << k;
    EXPECT_NEAR(card.MsOffAim(span.start, script[clickStarts[k]].time), 0.0, 1.0) << k;
  }
  EXPECT_NEAR(spans[8].start - spans[7].end, 960.0, 1e-6);
  EXPECT_EQ(card.stream.Stats().stalls, 1u);
  // The card's absence is the stall, with its times.
  ExpectStallSpans(card.stream, milliseconds(1000));
}

TEST(SpeakerStream, GameStallLengthensOnlyTheToneItHitsAndTheNextIsOnTime) {
  // The change that ends the first tone reaches the stream 200 ms late.
  SimulatedCard card;
  const std::vector<SpeakerEvent> script = {{On(DivisorOf(440)), Milliseconds(100)},
                                            {kOff, Milliseconds(120)},
                                            {On(DivisorOf(440)), Milliseconds(600)},
                                            {kOff, Milliseconds(620)}};
  card.Run(script, milliseconds(800), {HostTime{}, milliseconds(200), HostTime{}, HostTime{}});
  const auto spans = SoundSpans(card.out);
  ASSERT_EQ(spans.size(), 2u);
  // Longer by the 200 ms, less the stream's latency that it had in hand.
  EXPECT_GT(spans[0].end - spans[0].start, 960.0 + 185 * 48);
  EXPECT_NEAR(spans[1].end - spans[1].start, 960.0, 1e-6);
  EXPECT_NEAR(card.MsOffAim(spans[1].start, script[2].time), 0.0, 1.0);
  const auto stats = card.stream.Stats();
  EXPECT_EQ(stats.lateChanges, 1u);
  EXPECT_EQ(stats.stalls, 1u);
  // Late by the 200 ms less what the stream had in hand.
  ExpectStallSpans(card.stream, milliseconds(185));
}

TEST(SpeakerStream, AfterThePacerMovesItsEpochTheNextToneIsOnTime) {
  // The game's thread stopped for 300 ms in the silence before the third
  // click: the pacer goes on from a new epoch, and the clicks from it.
  SimulatedCard card;
  card.epochMovesAt = Milliseconds(2100);
  card.epochMovesBy = milliseconds(300);
  const std::vector<SpeakerEvent> script = WolfClicks(5, 440, 330);
  card.Run(script, HostTime{5'500'000'000});
  EXPECT_EQ(card.stream.Stats().stalls, 1u);
  ExpectStallSpans(card.stream, milliseconds(300));
  EXPECT_EQ(card.stream.Stats().lateChanges, 0u);
  const auto spans = SoundSpans(card.out);
  ASSERT_EQ(spans.size(), 10u);
  for (std::size_t i = 0; i < spans.size(); ++i) {
    EXPECT_NEAR(spans[i].end - spans[i].start, 960.0, 1e-6) << i;
    EXPECT_NEAR(card.MsOffAim(spans[i].start, script[2 * i].time), 0.0, 1.0) << i;
  }
}

TEST(SpeakerStream, APauseSilencesTheToneItCutsWhichPlaysItsRestAfterAndKeepsItsLength) {
  // A 200 ms tone cut 80 ms in by a pause of 5 s, and a click 100 ms after
  // it; on a card that keeps time and on one a part in a thousand fast;
  // and with the pause or its end reaching the stream after its place has
  // been played (the game's thread late).
  struct Case {
    double drift;
    HostTime pauseLate, resumeLate;
  };
  for (const Case& c : {Case{0.0, {}, {}}, Case{1e-3, {}, {}}, Case{0.0, milliseconds(30), {}},
                        Case{0.0, {}, milliseconds(30)}}) {
    SCOPED_TRACE(testing::Message() << c.drift << " " << ToMilliseconds(c.pauseLate) << " "
                                    << ToMilliseconds(c.resumeLate));
    const double drift = c.drift;
    SimulatedCard card(drift);
    card.pauseAt = Milliseconds(180);
    card.pauseFor = std::chrono::seconds(5);
    card.pauseLate = c.pauseLate;
    card.resumeLate = c.resumeLate;
    const std::vector<SpeakerEvent> script = {{On(DivisorOf(440)), Milliseconds(100)},
                                              {kOff, Milliseconds(300)},
                                              {On(DivisorOf(330)), Milliseconds(400)},
                                              {kOff, Milliseconds(420)}};
    card.Run(script, HostTime{6'000'000'000});
    const auto spans = SoundSpans(card.out);
    ASSERT_EQ(spans.size(), 3u);
    // The tone's two parts, 80 ms and then its 120 ms after the pause (a
    // pause come late lengthens the first by as much as it shortens the
    // second): 200 ms in all.
    const bool onTime = c.pauseLate == HostTime{} && c.resumeLate == HostTime{};
    if (onTime) {
      EXPECT_NEAR(spans[0].end - spans[0].start, At(Milliseconds(80)), 0.05);
      EXPECT_NEAR(spans[1].end - spans[1].start, At(Milliseconds(120)), 0.05);
    }
    EXPECT_NEAR(spans[0].end - spans[0].start + spans[1].end - spans[1].start,
                At(Milliseconds(200)), 0.1);
    // The pause's silence as long as it lasted on the card's own clock, and
    // as late as its end came.
    const double pause = 5.0 * 48000 * (1.0 + drift);
    EXPECT_GE(spans[1].start - spans[0].end, pause - 2.0);
    EXPECT_LE(spans[1].start - spans[0].end, pause + ToMilliseconds(c.resumeLate) * 48 + 2.0);
    // The click keeps its length, and on time its silence after the tone.
    EXPECT_NEAR(spans[2].end - spans[2].start, 960.0, 1e-6);
    if (onTime) {
      EXPECT_NEAR(spans[2].start - spans[1].end, At(Milliseconds(100)),
                  At(Milliseconds(100)) * SpeakerStream::kTrim + 1e-6);
    }
    const SpeakerStreamStats stats = card.stream.Stats();
    EXPECT_EQ(stats.stalls, 0u);
    EXPECT_EQ(stats.lateChanges, 0u);
  }
}

TEST(VolumeRamp, ReachesItsGainIn20MsByEvenStepsAndLeavesFullVolumeUntouched) {
  std::vector<float> ones(48000, 1.0f);
  VolumeRamp ramp(48000);
  std::vector<float> full = ones;
  ramp.Apply(full.data(), full.size());
  EXPECT_EQ(full, ones);
  // Down to silence: 960 samples, no step larger than 1/960.
  ramp.Set(0.0f);
  std::vector<float> down = ones;
  ramp.Apply(down.data(), 100);
  ramp.Apply(down.data() + 100, down.size() - 100);
  float largest = 0.0f;
  for (std::size_t i = 1; i < down.size(); ++i) {
    largest = std::max(largest, std::abs(down[i] - down[i - 1]));
  }
  EXPECT_LE(largest, 1.0f / 960 + 1e-6f);
  EXPECT_GT(down[958], 0.0f);
  EXPECT_EQ(down[959], 0.0f);
  EXPECT_EQ(ramp.Gain(), 0.0f);
  // Up to a quarter: 240 samples.
  ramp.Set(0.25f);
  std::vector<float> up = ones;
  ramp.Apply(up.data(), up.size());
  EXPECT_LT(up[238], 0.25f);
  EXPECT_EQ(up[239], 0.25f);
  EXPECT_EQ(up.back(), 0.25f);
}

// The level (dB against the clean sine) of a sine at `hz` through the
// case speaker, once it has settled.
double CaseSpeakerDb(double hz) {
  CaseSpeaker speaker(48000);
  std::vector<float> wave(48000);
  for (std::size_t i = 0; i < wave.size(); ++i) {
    wave[i] = static_cast<float>(
        0.25 * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / 48000.0));
  }
  speaker.Apply(wave.data(), wave.size());
  float peak = 0;
  for (std::size_t i = wave.size() / 2; i < wave.size(); ++i)
    peak = std::max(peak, std::abs(wave[i]));
  return 20 * std::log10(peak / 0.25);
}

TEST(CaseSpeaker, RingsAtItsResonanceAndRollsOffBelowAndAbove) {
  const double resonance = CaseSpeakerDb(CaseSpeaker::kResonanceHz);
  EXPECT_NEAR(resonance, 0.0, 0.5);
  // The game's pitches: its steps' 400 Hz and its clicks' 500 Hz and 350 Hz
  // quieter than the resonance, the bass far below it, the treble too.
  EXPECT_LT(CaseSpeakerDb(500), resonance - 6);
  EXPECT_LT(CaseSpeakerDb(100), resonance - 25);
  EXPECT_LT(CaseSpeakerDb(12000), resonance - 25);
  // And a square wave's peak, ringing and all, stays inside full scale.
  CaseSpeaker speaker(48000);
  const std::vector<SpeakerEvent> tone = Tone(DivisorOf(1500), Milliseconds(10), Milliseconds(300));
  std::vector<float> wave = RenderSpeaker(tone, 48000, 48000 * 4 / 10);
  speaker.Apply(wave.data(), wave.size());
  float peak = 0;
  for (const float v : wave) peak = std::max(peak, std::abs(v));
  EXPECT_LT(peak, 1.0f);
  EXPECT_GT(peak, 0.1f);
}

TEST(SpeakerStream, IsHandedOutOnlyOnceTheLastNoteHasBeenRenderedAndTheQueueBehindIt) {
  const std::vector<SpeakerEvent> script = {{On(DivisorOf(440)), Milliseconds(100)},
                                            {kOff, Milliseconds(150)}};
  const HostTime queue = milliseconds(25);
  // Changes still in the queue, not yet taken by a callback.
  SimulatedCard card;
  card.stream.Push(script[0].state, script[0].time, card.HostOf(script[0].time));
  card.stream.Push(script[1].state, script[1].time, card.HostOf(script[1].time));
  EXPECT_FALSE(card.stream.HandedOut(queue));
  // The tone's end leaves the callback at its latency; the queue's length
  // after that it has been played.  The callbacks come 5 1/3 ms apart.
  const HostTime end = card.HostOf(script[1].time) + card.stream.config().latency;
  card.Run({}, end);
  EXPECT_FALSE(card.stream.HandedOut(queue));
  card.Run({}, end + queue - milliseconds(8));
  EXPECT_FALSE(card.stream.HandedOut(queue));
  card.Run({}, end + queue + milliseconds(8));
  EXPECT_TRUE(card.stream.HandedOut(queue));
  // A muted stream has nothing left to play.
  SimulatedCard muted;
  muted.stream.Push(script[0].state, script[0].time, HostTime{});
  EXPECT_FALSE(muted.stream.HandedOut(queue));
  muted.stream.Mute();
  EXPECT_TRUE(muted.stream.HandedOut(queue));
}

TEST(SpeakerStream, FullQueueKeepsTheNewestState) {
  // No callback runs while the game makes 3000 changes; the last one
  // leaves the speaker sounding, and so it sounds once the card runs and
  // the game's side retries.
  SimulatedCard card;
  // What the queue takes ends with the speaker off.
  for (int i = 0; i < 2999; ++i) {
    card.stream.Push(i % 2 ? kOff : On(DivisorOf(440)), Milliseconds(1) + i * Ps(1000), HostTime{});
  }
  card.stream.Push(On(DivisorOf(600)), Milliseconds(5), HostTime{});
  EXPECT_GT(card.stream.Stats().droppedChanges, 0u);
  card.Run({}, HostTime{200'000'000});
  // Sounding to the end: the last 100 samples are not silent.
  EXPECT_NE(LastSound(card.out, Size(card.out) - 100, Size(card.out)), -1);
}

TEST(SpeakerStream, MutedStreamIsSilent) {
  SimulatedCard card;
  card.Run({{On(DivisorOf(440)), Milliseconds(10)}}, HostTime{50'000'000});
  ASSERT_NE(FirstSound(card.out), -1);
  card.stream.Mute();
  const std::int64_t from = Size(card.out);
  card.Run({}, HostTime{100'000'000});
  EXPECT_EQ(LastSound(card.out, from, Size(card.out)), -1);
}

TEST(SpeakerStream, HandsChangesFromTheGameThreadToTheAudioThread) {
  SpeakerStream stream;
  constexpr int kTones = 200;
  std::atomic<bool> done{false};
  std::thread game([&] {
    for (int i = 0; i < kTones; ++i) {
      const MachineTime t = Milliseconds(10) + i * Milliseconds(10);
      stream.Push(On(DivisorOf(440)), t, std::chrono::duration_cast<HostTime>(t));
      stream.Push(kOff, t + Milliseconds(2),
                  std::chrono::duration_cast<HostTime>(t + Milliseconds(2)));
    }
    done.store(true);
  });
  std::vector<float> block(256);
  std::int64_t frames = 0;
  // Renders until every tone has started, or five seconds beyond the game
  // thread's last change.
  std::int64_t stopAt = -1;
  while (stream.Stats().toneStarts < kTones) {
    if (stopAt < 0 && done.load()) stopAt = frames + 5 * kRate;
    if (stopAt >= 0 && frames >= stopAt) break;
    stream.Render(block.data(), block.size(), HostTime{frames * 1'000'000'000 / kRate});
    frames += 256;
    if (stopAt < 0) std::this_thread::yield();
  }
  game.join();
  EXPECT_EQ(stream.Stats().toneStarts, static_cast<std::uint64_t>(kTones));
  EXPECT_EQ(stream.Stats().droppedChanges, 0u);
}

}  // namespace
}  // namespace pc
