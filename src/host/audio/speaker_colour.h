// The colour of a small speaker in a PC's case, as a player may choose it
// for the speaker's tone: the cone gives little below a few hundred hertz,
// rings around its resonance and rolls off above a few kilohertz.  Three
// second-order sections (biquads, as the Audio EQ Cookbook gives them) over
// the rendered samples: a high-pass, a resonant peak and a low-pass.
#pragma once

#include <array>
#include <cstddef>

namespace pc {

class CaseSpeaker {
 public:
  static constexpr double kLowCutHz = 300.0;      // the cone gives little below
  static constexpr double kResonanceHz = 1500.0;  // where it rings
  static constexpr double kResonanceDb = 8.0;
  static constexpr double kResonanceQ = 2.0;
  static constexpr double kHighCutHz = 4500.0;  // and rolls off above
  // The level kept for the ringing: the peak of a tone at the resonance
  // stays near the clean tone's.
  static constexpr double kTrimDb = -kResonanceDb;

  explicit CaseSpeaker(int sampleRate);

  // The next `count` samples, in place.  Never blocks or allocates.
  void Apply(float* samples, std::size_t count);

 private:
  struct Section {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double z1 = 0, z2 = 0;  // transposed direct form II
    double Run(double x);
  };
  std::array<Section, 3> sections_;
  double trim_;
};

}  // namespace pc
