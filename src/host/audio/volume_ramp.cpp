// Ramping the player's volume in the audio callback.
#include "host/audio/volume_ramp.h"

#include <cmath>

namespace pc {

void VolumeRamp::Apply(float* samples, std::size_t count) {
  const float target = Target();
  // From silence to full in kRamp: each sample's step of the gain.
  const float step =
      1.0f / static_cast<float>(std::chrono::duration<double>(kRamp).count() * rate_);
  std::size_t i = 0;
  while (i < count && gain_ != target) {
    const float left = target - gain_;
    gain_ = std::abs(left) <= step ? target : gain_ + (left > 0 ? step : -step);
    samples[i++] *= gain_;
  }
  if (gain_ == 1.0f) return;
  for (; i < count; ++i) samples[i] *= gain_;
}

}  // namespace pc
