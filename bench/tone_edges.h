// Tone edges found in rendered speaker audio, compared with the machine
// times the speaker changed at: offline through the synthesizer, and live
// through the speaker stream on a simulated sound card clock.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "platform/headless/headless_face.h"

namespace bench {

// One tone as found in samples: where it starts and stops, in samples.
struct FoundTone {
  double start = 0, stop = 0;
  double halfPeriod = 0;  // samples
};

// Finds the tones of rendered speaker audio from its edges alone: a tone
// starts at an edge out of silence, and a new one where the square wave's
// flips leave the grid of the running one; it stops at an edge into silence
// or where the next one starts.
std::vector<FoundTone> FindTones(std::span<const float> samples);

struct ToneEdgeResult {
  bool ok = false;
  double offlineErrorMs = 0;  // largest |audio - machine time| of any start or stop
  double streamErrorMs = 0;   // the same through the stream, relative to the first start
  std::string detail;
};

ToneEdgeResult MeasureToneEdges(const std::vector<pc::ToneSegment>& tones);

}  // namespace bench
