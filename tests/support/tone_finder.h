// The tones in speaker audio, found from the wave's edges alone: for the
// samples as the speaker's synthesizer makes them, offline, through the
// live stream, or as SDL's disk writer records them.  Every edge is placed
// to a small fraction of a sample.
#pragma once

#include <span>
#include <vector>

namespace testing_support {

// One tone as found in samples: where it starts and stops, and half its
// period, in samples.
struct FoundTone {
  double start = 0, stop = 0;
  double halfPeriod = 0;
  double Hz(int sampleRate) const { return sampleRate / (2.0 * halfPeriod); }
};

// A tone starts at an edge out of silence, and a new one where the square
// wave's flips leave the grid of the running one; it stops at an edge into
// silence or where the next one starts.
std::vector<FoundTone> FindTones(std::span<const float> samples);

}  // namespace testing_support
