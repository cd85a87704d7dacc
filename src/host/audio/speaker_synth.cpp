// The band-limited speaker wave: edges of the square wave and of the tone's
// start and end, each drawn as a smoothed step at its exact position.
#include "host/audio/speaker_synth.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pc {

double BandLimitedStep(double x) {
  // The integral of the cubic B-spline centred on 0.
  if (x <= -2.0) return 0.0;
  if (x >= 2.0) return 1.0;
  if (x > 0.0) return 1.0 - BandLimitedStep(-x);
  if (x <= -1.0) {
    const double u = x + 2.0;
    return u * u * u * u / 24.0;
  }
  const double x2 = x * x;
  return (4.0 * x - 2.0 * x2 * x - 0.75 * x2 * x2 + 2.75) / 6.0 + 1.0 / 24.0;
}

double SamplePositionOf(MachineTime t, int sampleRate) {
  // t * rate / 1e12 with the whole samples exact, however long the run.
  constexpr std::int64_t kPerSecond = MachineTime::period::den;
  const __int128 scaled = static_cast<__int128>(t.count()) * sampleRate;
  __int128 whole = scaled / kPerSecond;
  __int128 rest = scaled % kPerSecond;
  if (rest < 0) {
    rest += kPerSecond;
    --whole;
  }
  return static_cast<double>(whole) + static_cast<double>(rest) / static_cast<double>(kPerSecond);
}

SpeakerSynth::SpeakerSynth(int sampleRate, float amplitude)
    : rate_(sampleRate), amplitude_(amplitude) {}

double SpeakerSynth::HalfPeriodOf(const SpeakerState& state) const {
  return static_cast<double>(state.divisor) * rate_ / (2.0 * static_cast<double>(kPitClockHz));
}

double SpeakerSynth::EarliestChange() const {
  // An edge at t touches samples from floor(t - 2) + 1 on; none of those may
  // have been written yet.
  return std::max(static_cast<double>(pos_ - 1 + kEdgeHalfWidth), lastAt_);
}

bool SpeakerSynth::Change(const SpeakerState& state, double at) {
  if (pendingCount_ == kMaxPending) return false;
  at = std::max(at, EarliestChange());
  pending_[(pendingHead_ + pendingCount_) % kMaxPending] = Pending{state, at};
  ++pendingCount_;
  lastAt_ = at;
  return true;
}

void SpeakerSynth::Edge(double at, double delta) {
  const auto first = static_cast<std::int64_t>(std::floor(at - kEdgeHalfWidth)) + 1;
  const auto settle = static_cast<std::int64_t>(std::ceil(at + kEdgeHalfWidth));
  for (std::int64_t k = std::max(first, pos_); k < settle; ++k) {
    transition_[RingSlot(k)] += delta * BandLimitedStep(static_cast<double>(k) - at);
  }
  settle_[RingSlot(std::max(settle, pos_))] += delta;
}

void SpeakerSynth::ApplyChange(const SpeakerState& state, double at) {
  const double half = state.sounding ? HalfPeriodOf(state) : 0.0;
  // A wave above half the sample rate is out of reach of the output (and of
  // the ear): the speaker is silent for it.
  const bool audible = half >= 1.0;
  if (!audible) {
    if (sounding_) Edge(at, -sign_ * amplitude_);
    sounding_ = false;
    return;
  }
  if (!sounding_) {
    // The channel's output starts high when the tone starts.
    sounding_ = true;
    sign_ = 1.0;
    half_ = nextHalf_ = half;
    nextFlip_ = at + half;
    Edge(at, amplitude_);
    return;
  }
  nextHalf_ = half;
}

void SpeakerSynth::ApplyEdgesBefore(double horizon) {
  constexpr double kNever = std::numeric_limits<double>::infinity();
  for (;;) {
    const double change = pendingCount_ ? pending_[pendingHead_].at : kNever;
    const double flip = sounding_ ? nextFlip_ : kNever;
    if (change < horizon && change <= flip) {
      const Pending p = pending_[pendingHead_];
      pendingHead_ = (pendingHead_ + 1) % kMaxPending;
      --pendingCount_;
      ApplyChange(p.state, p.at);
    } else if (flip < horizon) {
      Edge(flip, -2.0 * sign_ * amplitude_);
      sign_ = -sign_;
      half_ = nextHalf_;
      nextFlip_ = flip + half_;
    } else {
      return;
    }
  }
}

void SpeakerSynth::Render(float* out, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    ApplyEdgesBefore(static_cast<double>(pos_ + kEdgeHalfWidth));
    const std::size_t slot = RingSlot(pos_);
    settled_ += settle_[slot];
    settle_[slot] = 0.0;
    out[i] = static_cast<float>(settled_ + transition_[slot]);
    transition_[slot] = 0.0;
    ++pos_;
  }
}

void SpeakerSynth::Render(std::int16_t* out, std::size_t count) {
  float block[256];
  while (count > 0) {
    const std::size_t n = std::min(count, std::size(block));
    Render(block, n);
    for (std::size_t i = 0; i < n; ++i) {
      const float v = std::clamp(block[i], -1.0f, 1.0f) * 32767.0f;
      out[i] = static_cast<std::int16_t>(std::lround(v));
    }
    out += n;
    count -= n;
  }
}

}  // namespace pc
