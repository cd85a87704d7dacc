// The case speaker's filter sections.
#include "host/audio/speaker_colour.h"

#include <cmath>
#include <numbers>

namespace pc {
namespace {

// Designs three filters once in the constructor, then runs every sample through them in series in
// double precision. Each section carries two delay values from call to call, so successive blocks
// of one stream join without a break.
enum class Kind { HighPass, Peak, LowPass };

// The cookbook's coefficients, normalised by a0.
void Design(double& b0, double& b1, double& b2, double& a1, double& a2, Kind kind, double hz,
            double q, double db, int rate) {
  // Radians per sample: 4500 Hz at a rate of 48000 gives about 0.589. hz must stay below rate / 2,
  // or alpha is no longer positive.
  const double w = 2.0 * std::numbers::pi * hz / rate;
  const double cw = std::cos(w), alpha = std::sin(w) / (2.0 * q);
  double a0 = 1;
  switch (kind) {
    case Kind::HighPass:
      b0 = (1 + cw) / 2;
      b1 = -(1 + cw);
      b2 = (1 + cw) / 2;
      a0 = 1 + alpha;
      a1 = -2 * cw;
      a2 = 1 - alpha;
      break;
    case Kind::LowPass:
      b0 = (1 - cw) / 2;
      b1 = 1 - cw;
      b2 = (1 - cw) / 2;
      a0 = 1 + alpha;
      a1 = -2 * cw;
      a2 = 1 - alpha;
      break;
    case Kind::Peak: {
      // Divided by 40 because the gain at the centre is a squared: 8 dB gives a of about 1.585 and
      // a gain of 2.51.
      const double a = std::pow(10.0, db / 40.0);
      b0 = 1 + alpha * a;
      b1 = -2 * cw;
      b2 = 1 - alpha * a;
      a0 = 1 + alpha / a;
      a1 = -2 * cw;
      a2 = 1 - alpha / a;
      break;
    }
  }
  b0 /= a0;
  b1 /= a0;
  b2 /= a0;
  a1 /= a0;
  a2 /= a0;
}

}  // namespace

double CaseSpeaker::Section::Run(double x) {
  const double y = b0 * x + z1;
  // Needs the previous z2, so it must come before z2 is overwritten.
  z1 = b1 * x - a1 * y + z2;
  z2 = b2 * x - a2 * y;
  return y;
}

CaseSpeaker::CaseSpeaker(int rate) : trim_(std::pow(10.0, kTrimDb / 20.0)) {
  const double butterworth = 1.0 / std::numbers::sqrt2;
  // References into sections_, whose order is the order Apply runs.
  auto& [hp, peak, lp] = sections_;
  Design(hp.b0, hp.b1, hp.b2, hp.a1, hp.a2, Kind::HighPass, kLowCutHz, butterworth, 0, rate);
  Design(peak.b0, peak.b1, peak.b2, peak.a1, peak.a2, Kind::Peak, kResonanceHz, kResonanceQ,
         kResonanceDb, rate);
  Design(lp.b0, lp.b1, lp.b2, lp.a1, lp.a2, Kind::LowPass, kHighCutHz, butterworth, 0, rate);
}

void CaseSpeaker::Apply(float* samples, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    double x = samples[i];
    for (Section& s : sections_) x = s.Run(x);
    samples[i] = static_cast<float>(x * trim_);
  }
}

}  // namespace pc
