// Tone edges found in rendered speaker audio (tests/support/tone_finder.h),
// compared with the machine times the speaker changed at: offline through
// the synthesizer, and live through the speaker stream on a simulated sound
// card clock.
#pragma once

#include <string>
#include <vector>

#include "host/headless/headless_face.h"

namespace bench {

struct ToneEdgeResult {
  bool ok = false;
  double offlineErrorMs = 0;  // largest |audio - machine time| of any start or stop
  double streamErrorMs = 0;   // the same through the stream, relative to the first start
  std::string detail;
};

ToneEdgeResult MeasureToneEdges(const std::vector<pc::ToneSegment>& tones);

}  // namespace bench
