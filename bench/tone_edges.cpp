// Comparing the tone edges found in rendered speaker audio with the machine
// times of the speaker's changes.
#include "bench/tone_edges.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "host/audio/speaker_synth.h"
#include "tests/support/speaker_audio.h"
#include "tests/support/tone_finder.h"

namespace bench {
namespace {

using testing_support::FindTones;
using testing_support::FoundTone;

// Samples a second for both renderings and for every conversion below, so found positions and
// machine times compare in one unit.
constexpr int kRate = 48000;

// Takes fractional positions too: 48 samples make 1 ms, 12 make 0.25 ms.
double Ms(double samples) { return samples * 1000.0 / kRate; }

}  // namespace

// Renders the same speaker events twice, then pairs found tones with `tones` by index, so `tones`
// must be in time order.
ToneEdgeResult MeasureToneEdges(const std::vector<pc::ToneSegment>& tones) {
  ToneEdgeResult r;
  // An empty list leaves `ok` false, and front() and back() below need at least one tone.
  if (tones.empty()) {
    r.detail = "no tones sounded";
    return r;
  }
  const std::vector<pc::SpeakerEvent> events = testing_support::SpeakerEventsOf(tones);
  // 20 ms (960 samples) of room after the last stop, so that its edge lies inside the rendering.
  const pc::MachineTime end = tones.back().start + tones.back().length + pc::Milliseconds(20);
  const auto count = static_cast<std::size_t>(pc::SamplePositionOf(end, kRate)) + 1;

  // Offline: sample 0 is machine time 0.
  const std::vector<float> offline = testing_support::RenderSpeaker(events, kRate, count);
  const std::vector<FoundTone> found = FindTones(offline);
  // Through the stream, 256 samples a callback: positions relative to the
  // first tone's start.
  pc::SpeakerStreamStats stats;
  const std::vector<float> live = testing_support::StreamSpeaker(events, kRate, 256, &stats);
  const double streamLatencyMs = pc::ToMilliseconds(stats.maxStartLatency);
  const std::vector<FoundTone> foundLive = FindTones(live);

  // With a tone missing or split the indexes no longer pair up: nothing is compared and both
  // errors stay 0, which means something only when `ok` is true.
  bool ok = found.size() == tones.size() && foundLive.size() == tones.size();
  double worst = 0, worstLive = 0;
  if (ok) {
    const double machineFirst = pc::ToMilliseconds(tones.front().start);
    const double liveFirst = Ms(foundLive.front().start);
    for (std::size_t i = 0; i < tones.size(); ++i) {
      const double start = pc::ToMilliseconds(tones[i].start);
      const double stop = pc::ToMilliseconds(tones[i].start + tones[i].length);
      worst = std::max(
          {worst, std::fabs(Ms(found[i].start) - start), std::fabs(Ms(found[i].stop) - stop)});
      // Subtracting each side's first start cancels a constant delay: if the first tone starts at
      // 5 ms and is heard at 12, one starting at 30 is expected at 37.
      worstLive = std::max({worstLive,
                            std::fabs(Ms(foundLive[i].start) - liveFirst - (start - machineFirst)),
                            std::fabs(Ms(foundLive[i].stop) - liveFirst - (stop - machineFirst))});
      // The wave's frequency is the tone's too.
      const double half = static_cast<double>(tones[i].divisor) * kRate / (2.0 * pc::kPitClockHz);
      // In samples: divisor 1193 on the PIT's 1.193 MHz clock gives about 24 a half period. A miss
      // clears `ok`, but the loop still gathers the edge errors.
      ok = ok && std::fabs(found[i].halfPeriod - half) < 0.01 &&
           std::fabs(foundLive[i].halfPeriod - half) < 0.01;
    }
  }
  // Covers tone count and pitch only; the caller must hold the two errors to its own limits.
  r.ok = ok;
  r.offlineErrorMs = worst;
  r.streamErrorMs = worstLive;
  char d[480];
  std::snprintf(d, sizeof d,
                "the headless machine's tones, rendered offline and through the speaker stream fed "
                "on a simulated card whose host time is machine time (the stream's placing only; a "
                "real card's is tone_length_error_ms_pulse): %zu tones (click, step beep, "
                "fanfare); found offline %zu, live %zu; largest error offline %.5f ms, through the "
                "stream %.5f ms (its tone start latency %.2f ms)",
                tones.size(), found.size(), foundLive.size(), worst, worstLive, streamLatencyMs);
  r.detail = d;
  return r;
}

}  // namespace bench
