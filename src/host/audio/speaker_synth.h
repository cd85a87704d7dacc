// The PC speaker as sound: timer channel 2's square wave, band-limited and
// rendered as samples at any rate, with every edge at the fractional sample
// that its time gives.  Host-independent: the SDL face streams it to the
// sound card, the web face renders it block by block for the page.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pc/machine/face.h"
#include "pc/machine/machine_time.h"

namespace pc {

// Peak level of the speaker's wave: 0.25 of full scale, -12 dBFS.  The
// band-limited steps never overshoot, so this is the true peak.
inline constexpr float kSpeakerAmplitude = 0.25f;

// Every edge of the wave is drawn as the unit step smoothed by a cubic
// B-spline four samples wide: an edge at position t changes only the samples
// strictly between t - 2 and t + 2, rises monotonically (no ringing, no click
// beyond the edge itself) and is half-way at t.  Against a naive square it
// suppresses the harmonics above half the sample rate by sinc^4, and most
// strongly those that would fold back to low, clearly audible frequencies.
inline constexpr int kEdgeHalfWidth = 2;

// The smoothed unit step at x samples from its edge: 0 for x <= -2, 1 for
// x >= 2, 1/2 at 0, and H(-x) = 1 - H(x).
double BandLimitedStep(double x);

// Samples per second of the output, and the position in samples of machine
// time `t` counted from machine time 0: exact in whole samples.
double SamplePositionOf(MachineTime t, int sampleRate);

class SpeakerSynth {
 public:
  // Changes that may wait to be rendered at once.
  static constexpr std::size_t kMaxPending = 128;

  explicit SpeakerSynth(int sampleRate, float amplitude = kSpeakerAmplitude);

  // The speaker takes `state` at sample position `at`.  Changes are taken in
  // order; one earlier than an earlier change, or too early to be drawn
  // whole (before EarliestChange()), is moved to the earliest it can be.
  // False, and nothing changes, when kMaxPending changes wait already.
  bool Change(const SpeakerState& state, double at);
  // The earliest position a change can still be placed at.
  double EarliestChange() const;

  // Renders the next `count` samples.
  void Render(float* out, std::size_t count);
  void Render(std::int16_t* out, std::size_t count);

  // Index of the next sample that Render writes.
  std::int64_t Position() const { return pos_; }
  int sampleRate() const { return rate_; }

 private:
  struct Pending {
    SpeakerState state;
    double at;
  };
  static constexpr std::size_t kRing = 8;  // > 2 * kEdgeHalfWidth + 1

  // The slot of sample `k` (never negative) in the rings.
  static std::size_t RingSlot(std::int64_t k) { return static_cast<std::size_t>(k) & (kRing - 1); }
  void ApplyEdgesBefore(double horizon);
  void ApplyChange(const SpeakerState& state, double at);
  void Edge(double at, double delta);
  double HalfPeriodOf(const SpeakerState& state) const;

  int rate_;
  double amplitude_;
  std::int64_t pos_ = 0;

  // The wave as the timer drives it: sounding, the sign of the current half
  // cycle, its length in samples, and the next flip.  A new divisor takes
  // effect at the end of the half cycle that runs, as in the 8253's mode 3.
  bool sounding_ = false;
  double sign_ = 1.0;
  double half_ = 0.0;
  double nextHalf_ = 0.0;
  double nextFlip_ = 0.0;

  Pending pending_[kMaxPending];
  std::size_t pendingHead_ = 0, pendingCount_ = 0;
  double lastAt_ = 0.0;

  // The output as the sum of its edges: the level of the edges that have
  // fully settled, plus each recent edge's transition for the few samples
  // around it, kept in small rings indexed by sample.
  double settled_ = 0.0;
  double transition_[kRing] = {};
  double settle_[kRing] = {};
};

// A speaker change at a machine time.
struct SpeakerEvent {
  SpeakerState state;
  MachineTime time{};
};

}  // namespace pc
