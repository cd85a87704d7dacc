// What is heard of the PC speaker: the state that channel 2 and port 61h
// drive it to, less what the speaker's cone cannot follow.  A change that is
// undone within kSettle makes no sound (Sound gates the speaker on before
// it sets the new divisor, so the old tone blips for the port access in
// between), and a silence shorter than kSettle between two tones is none:
// the first tone runs on until the next starts (the port accesses between
// one tone's NoSound and the next one's Sound leave 3.2 us of silence on
// the period PC).  The speaker's sound ends at a few kHz, whose half-waves
// last a hundred microseconds and more; on the ideal machine all of this
// happens in one instant.  A pure model: changes go in with their machine
// time, what is heard comes out once it stands.
#pragma once

#include <chrono>
#include <cstddef>

#include "pc/machine/face.h"
#include "pc/machine/machine_time.h"

namespace pc {

class SpeakerSettle {
 public:
  static constexpr MachineTime kSettle = std::chrono::microseconds(10);

  struct Heard {
    SpeakerState state;
    MachineTime at{};
    friend bool operator==(const Heard&, const Heard&) = default;
  };

  // The speaker is driven to `state` at `now`.  Times never go back, and
  // what stood by `now` has been taken first.
  void Change(const SpeakerState& state, MachineTime now);
  // What is heard and stands by `now`, or all that waits with `all`: up to
  // two changes, in order, into `out`; their count.
  std::size_t Take(MachineTime now, bool all, Heard out[2]);
  // Whether a change waits, and the machine time by which it stands.
  bool Waiting() const { return stopWaits_ || startWaits_; }
  MachineTime StandsBy() const { return (startWaits_ ? start_.at : stop_.at) + kSettle; }

 private:
  SpeakerState heard_;  // as last taken
  bool stopWaits_ = false, startWaits_ = false;
  Heard stop_, start_;  // a silence, and a tone, not yet taken
};

}  // namespace pc
