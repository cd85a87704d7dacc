// The speaker's sound as the tests and the benchmark take it: a list of
// speaker changes rendered offline, or through the live speaker stream on a
// simulated sound card; and the position of an edge in rendered samples.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "host/audio/speaker_stream.h"
#include "host/audio/speaker_synth.h"
#include "host/headless/headless_face.h"

namespace testing_support {

// Renders `count` samples of a list of speaker changes in order of time,
// sample 0 at machine time 0.
std::vector<float> RenderSpeaker(std::span<const pc::SpeakerEvent> events, int sampleRate,
                                 std::size_t count);

// The changes of a tone record: each tone's start and end.
std::vector<pc::SpeakerEvent> SpeakerEventsOf(const std::vector<pc::ToneSegment>& tones);

// The audio of speaker changes as the live stream makes it: the game thread
// pushes each change when its host time comes (machine time paced exactly),
// the sound card's callback asks for `block` samples every block's length,
// each late by up to 1 ms (a fixed pseudo-random sequence, so the result
// is the same at every run); the stream's latency is set as the window's
// face sets it.  Sample 0 is the first callback's first, 50 ms
// before the first change; `stats` (if given) is the stream's at the end.
std::vector<float> StreamSpeaker(std::span<const pc::SpeakerEvent> events, int sampleRate,
                                 int block, pc::SpeakerStreamStats* stats = nullptr);

// The position, in samples, of an edge of a rendered wave that lies within
// half a sample of `near`: the centroid of the wave's differences around it,
// exact for these steps as long as no other edge lies within 6 samples.
double EdgePosition(std::span<const float> samples, std::int64_t near);

}  // namespace testing_support
