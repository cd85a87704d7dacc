// The player's volume on the samples the sound card plays: a gain set from
// any thread and reached by the audio callback over kRamp, one small step a
// sample, so that turning the sound down, up or off never clicks.  At full
// gain, with nothing to reach, the samples are left exactly as they are.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>

namespace pc {

class VolumeRamp {
 public:
  static constexpr std::chrono::milliseconds kRamp{20};

  explicit VolumeRamp(int sampleRate, float gain = 1.0f)
      : rate_(sampleRate), target_(gain), gain_(gain), aim_(gain) {}

  // Before the audio thread runs: the card's rate.
  void SetSampleRate(int sampleRate) { rate_ = sampleRate; }
  // Any thread: the gain to reach, from 0 (silent) to 1 (as rendered).
  void Set(float gain) { target_.store(gain, std::memory_order_relaxed); }
  float Target() const { return target_.load(std::memory_order_relaxed); }

  // Audio thread: the next `count` samples at the gain, on its way to the
  // one set.  Never blocks or allocates.
  void Apply(float* samples, std::size_t count);
  float Gain() const { return gain_; }

 private:
  int rate_;
  std::atomic<float> target_;
  // Audio thread: the gain now, the one it is on its way to, and the
  // steps there.
  float gain_, aim_;
  float from_ = 0.0f;
  long step_ = 0, steps_ = 0;
};

}  // namespace pc
