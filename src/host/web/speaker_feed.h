// The speaker for the page's sound: the band-limited square wave of the
// shared synthesizer, rendered on the program's side in machine time and
// handed to the page in blocks.  Sample 0 is the machine time at which the
// sound started (the first key press), and every edge lies at the sample its
// machine time gives, so tone lengths and gaps are exact; the page's player
// only places them one after another on its audio clock.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "host/audio/speaker_synth.h"
#include "pc/machine/face.h"
#include "pc/machine/machine_time.h"

namespace pc::web {

class SpeakerFeed {
 public:
  // Before Start the feed keeps the speaker's changes of the last
  // kHistory of machine time.  Start renders from `origin` on (which may lie
  // up to kHistory back), replaying the changes since then.
  static constexpr MachineTime kHistory = std::chrono::milliseconds(250);
  void Start(int sampleRate, MachineTime origin);
  // Keeps every change from machine time `t` on until Start, however long
  // that takes (the browser's sound may take a while to start after the
  // key that allows it).
  void KeepFrom(MachineTime t) { keepFrom_ = t; }
  bool started() const { return synth_ != nullptr; }
  int sampleRate() const { return synth_ ? synth_->sampleRate() : 0; }
  MachineTime origin() const { return origin_; }

  // The speaker takes `state` at machine time `t` (in order of time).
  void Change(const SpeakerState& state, MachineTime t);
  // Renders every sample that no change at or after machine time `now` can
  // still alter, onto the end of Pending().
  void RenderUpTo(MachineTime now);

  // Samples rendered and not yet taken by the page.
  const std::vector<float>& Pending() const { return pending_; }
  // How many of the pending samples lie before machine time `t`; the page
  // takes samples only as they fall due, so that a long wait rendered at
  // once does not flood its player.
  std::size_t DueBefore(MachineTime t) const;
  // The page has taken the first `count` pending samples.
  void TakePending(std::size_t count);
  // Samples rendered so far: the index of the next one.
  std::int64_t Position() const { return synth_ ? synth_->Position() : 0; }

 private:
  double PositionOf(MachineTime t) const;
  // The end (exclusive) of the samples that a change at `at` leaves alone.
  static std::int64_t ReachBefore(double at);

  void Apply(const SpeakerState& state, MachineTime t);

  std::unique_ptr<SpeakerSynth> synth_;
  MachineTime origin_{};
  // Before the start: the state before the oldest change kept, and the
  // changes since.
  SpeakerState before_;
  std::deque<SpeakerEvent> history_;
  std::optional<MachineTime> keepFrom_;
  std::vector<float> pending_;
};

}  // namespace pc::web
