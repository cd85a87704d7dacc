// Offline and streamed renderings of speaker changes, and edge positions.
#include "support/speaker_audio.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace testing_support {

using pc::kEdgeHalfWidth;
using pc::SamplePositionOf;
using pc::SpeakerEvent;
using pc::SpeakerSynth;

std::vector<float> RenderSpeaker(std::span<const SpeakerEvent> events, int sampleRate,
                                 std::size_t count) {
  std::vector<float> out(count);
  SpeakerSynth synth(sampleRate);
  std::size_t done = 0;
  for (const SpeakerEvent& e : events) {
    const double at = SamplePositionOf(e.time, sampleRate);
    // Render up to the last sample the change leaves alone, so that the
    // pending changes never pile up.
    const double reach = std::floor(at - kEdgeHalfWidth) + 1.0;
    const std::size_t upTo = reach <= 0.0 ? 0 : std::min(count, static_cast<std::size_t>(reach));
    if (upTo > done) {
      synth.Render(out.data() + done, upTo - done);
      done = upTo;
    }
    while (!synth.Change(e.state, at)) {
      if (done == count) return out;
      synth.Render(out.data() + done, 1);
      ++done;
    }
  }
  synth.Render(out.data() + done, count - done);
  return out;
}

double EdgePosition(std::span<const float> samples, std::int64_t near) {
  // The differences of a step at t are samples of a centred B-spline one
  // order higher, taken at n - 1/2 - t; it reproduces straight lines, so
  // their centroid lies exactly at t + 1/2.
  double sum = 0.0, moment = 0.0;
  const auto size = static_cast<std::int64_t>(samples.size());
  for (std::int64_t n = near - kEdgeHalfWidth; n <= near + kEdgeHalfWidth + 1; ++n) {
    const double now = n >= 0 && n < size ? samples[static_cast<std::size_t>(n)] : 0.0;
    const double before =
        n - 1 >= 0 && n - 1 < size ? samples[static_cast<std::size_t>(n - 1)] : 0.0;
    const double d = now - before;
    sum += d;
    moment += d * static_cast<double>(n);
  }
  if (sum == 0.0) return std::numeric_limits<double>::quiet_NaN();
  return moment / sum - 0.5;
}

std::vector<SpeakerEvent> SpeakerEventsOf(const std::vector<pc::ToneSegment>& tones) {
  std::vector<SpeakerEvent> events;
  for (const pc::ToneSegment& t : tones) {
    events.push_back({pc::SpeakerState{true, t.divisor}, t.start});
    events.push_back({pc::SpeakerState{}, t.start + t.length});
  }
  return events;
}

std::vector<float> StreamSpeaker(std::span<const SpeakerEvent> events, int sampleRate, int block,
                                 pc::SpeakerStreamStats* stats) {
  std::vector<float> out;
  if (events.empty()) return out;
  // Set as the window's face sets it for its card.
  pc::SpeakerStream stream(pc::StreamConfigFor(sampleRate, block));
  const pc::HostTime hostBase = std::chrono::seconds(10);  // host time of machine time 0
  auto hostOf = [&](pc::MachineTime t) {
    return hostBase + std::chrono::duration_cast<pc::HostTime>(t);
  };
  const pc::HostTime firstCallback = hostOf(events.front().time) - std::chrono::milliseconds(50);
  const pc::HostTime lastHost = hostOf(events.back().time) + std::chrono::milliseconds(100);
  std::uint32_t lcg = 12345;
  std::size_t next = 0;
  for (std::int64_t k = 0;; ++k) {
    const pc::HostTime due = firstCallback + pc::HostTime{k * block * 1'000'000'000 / sampleRate};
    lcg = lcg * 1664525u + 1013904223u;
    const pc::HostTime at = due + pc::HostTime{(lcg >> 8) % 1'000'000};
    if (at > lastHost) break;
    while (next < events.size() && hostOf(events[next].time) <= at) {
      stream.Push(events[next].state, events[next].time, hostOf(events[next].time));
      ++next;
    }
    const std::size_t size = out.size();
    out.resize(size + static_cast<std::size_t>(block));
    stream.Render(out.data() + size, static_cast<std::size_t>(block), at);
  }
  if (stats) *stats = stream.Stats();
  return out;
}

}  // namespace testing_support
