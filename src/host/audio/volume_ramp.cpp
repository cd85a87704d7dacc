// Ramping the player's volume in the audio callback.
#include "host/audio/volume_ramp.h"

#include <cmath>

namespace pc {

void VolumeRamp::Apply(float* samples, std::size_t count) {
  const float target = Target();
  if (target != aim_) {
    // A new gain: as many even steps as a full swing takes kRamp for,
    // in proportion, the last one landing on it exactly.
    aim_ = target;
    from_ = gain_;
    const double full = std::chrono::duration<double>(kRamp).count() * rate_;
    steps_ = static_cast<long>(std::ceil(std::abs(target - gain_) * full - 1e-9));
    step_ = 0;
  }
  std::size_t i = 0;
  for (; i < count && step_ < steps_; ++i) {
    // Each step from where the ramp began, so that none is off by the
    // rounding of those before.
    ++step_;
    gain_ = step_ == steps_
                ? aim_
                : static_cast<float>(from_ + (aim_ - from_) * static_cast<double>(step_) /
                                                 static_cast<double>(steps_));
    samples[i] *= gain_;
  }
  if (gain_ == 1.0f) return;
  for (; i < count; ++i) samples[i] *= gain_;
}

}  // namespace pc
