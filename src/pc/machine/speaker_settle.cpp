// The speaker's changes as they are heard.
#include "pc/machine/speaker_settle.h"

namespace pc {

void SpeakerSettle::Change(const SpeakerState& state, MachineTime now) {
  if (startWaits_ && now - start_.at < kSettle) {
    // The tone that waits changes before it has sounded: another tone
    // takes its place, or it never was.
    if (state.sounding && (stopWaits_ || state != heard_)) {
      start_.state = state;
      return;
    }
    startWaits_ = false;
    if (state.sounding) return;
    if (!stopWaits_ && heard_.sounding) {
      stopWaits_ = true;
      stop_ = {state, now};
    }
    return;
  }
  if (state.sounding) {
    startWaits_ = true;
    start_ = {state, now};
  } else if (heard_.sounding && !stopWaits_) {
    stopWaits_ = true;
    stop_ = {state, now};
  }
}

std::size_t SpeakerSettle::Take(MachineTime now, bool all, Heard out[2]) {
  std::size_t n = 0;
  if (startWaits_) {
    if (!all && now - start_.at < kSettle) return 0;
    if (stopWaits_) {
      // A silence too short to hear ends where the next tone starts.
      const bool heard = start_.at - stop_.at >= kSettle;
      out[n++] = {stop_.state, heard ? stop_.at : start_.at};
      stopWaits_ = false;
    }
    out[n++] = start_;
    startWaits_ = false;
    heard_ = start_.state;
    return n;
  }
  if (stopWaits_ && (all || now - stop_.at >= kSettle)) {
    out[n++] = stop_;
    stopWaits_ = false;
    heard_ = stop_.state;
  }
  return n;
}

}  // namespace pc
