// The live speaker: queue handoff, the callback clock and the mapping of
// machine time to sample positions.
#include "platform/audio/speaker_stream.h"

#include <algorithm>
#include <cmath>

namespace pc {
void CallbackClock::Observe(std::int64_t position, HostTime host) {
  if (count_ > 0 && std::abs(static_cast<double>(host.count()) -
                             HostTimeOf(static_cast<double>(position)).count()) >
                        static_cast<double>(kJump.count())) {
    count_ = 0;
  }
  positions_[next_] = position;
  hosts_[next_] = host;
  next_ = (next_ + 1) % kWindow;
  count_ = std::min(count_ + 1, kWindow);
  basePosition_ = position;
  baseHost_ = host;
  Fit();
}

void CallbackClock::Fit() {
  // Least squares, relative to the newest callback so that the sums stay
  // small.
  double sx = 0.0, sy = 0.0;
  for (int i = 0; i < count_; ++i) {
    sx += static_cast<double>(positions_[i] - basePosition_);
    sy += static_cast<double>((hosts_[i] - baseHost_).count());
  }
  const double mx = sx / count_, my = sy / count_;
  double sxx = 0.0, sxy = 0.0;
  for (int i = 0; i < count_; ++i) {
    const double dx = static_cast<double>(positions_[i] - basePosition_) - mx;
    sxx += dx * dx;
    sxy += dx * (static_cast<double>((hosts_[i] - baseHost_).count()) - my);
  }
  slope_ = count_ >= 8 && sxx > 0.0 ? sxy / sxx : nominalNsPerSample_;
  // No card runs at half or twice its rate; a slope beyond that is noise.
  slope_ = std::clamp(slope_, 0.5 * nominalNsPerSample_, 2.0 * nominalNsPerSample_);
  offset_ = my - slope_ * mx;
}

std::chrono::duration<double, std::nano> CallbackClock::HostTimeOf(double position) const {
  return std::chrono::duration<double, std::nano>(
      static_cast<double>(baseHost_.count()) + offset_ +
      slope_ * (position - static_cast<double>(basePosition_)));
}

double CallbackClock::PositionAt(HostTime host) const {
  return static_cast<double>(basePosition_) +
         (static_cast<double>(host.count()) - static_cast<double>(baseHost_.count()) - offset_) /
             slope_;
}

SpeakerStream::SpeakerStream(const SpeakerStreamConfig& config)
    : config_(config), synth_(config.sampleRate), clock_(config.sampleRate) {}

void SpeakerStream::Push(const SpeakerState& state, MachineTime time, HostTime host) {
  const Change c{state, time, host};
  if (held_) {
    if (queue_.Push(heldChange_)) {
      held_ = false;
    } else {
      // Still full: only the newest state matters now.
      heldChange_ = c;
      dropped_.fetch_add(1, std::memory_order_relaxed);
      return;
    }
  }
  if (!queue_.Push(c)) {
    held_ = true;
    heldChange_ = c;
  }
}

void SpeakerStream::Flush() {
  if (held_ && queue_.Push(heldChange_)) held_ = false;
}

double SpeakerStream::Place(const Change& c) {
  const double rate = config_.sampleRate;
  const double earliest = synth_.EarliestChange();
  const bool starting = c.state.sounding && !lastSounding_;
  if (!anchored_ || starting) {
    // Where the clocks say this change belongs now.
    const double fresh = clock_.PositionAt(c.host + config_.latency);
    bool anchor = !anchored_;
    double at = std::max(fresh, earliest);
    if (!anchor) {
      const double held = anchorAt_ + SamplePositionOf(c.time - anchorTime_, config_.sampleRate);
      if (c.time - lastTime_ >= kSilenceForAnchor) {
        anchor = held < earliest || std::abs(held - fresh) >
                                        static_cast<double>(config_.tolerance.count()) * rate / 1e9;
      } else {
        // Inside a tune or the click the notes keep their spacing, whatever
        // a jittery callback clock says: the mapping moves only for a note
        // whose place has already been played, and then no further than
        // the first place still free.
        anchor = held < earliest;
        at = earliest;
      }
    }
    if (anchor) {
      anchored_ = true;
      anchorTime_ = c.time;
      anchorAt_ = at;
      anchors_.fetch_add(1, std::memory_order_relaxed);
    }
  }
  lastSounding_ = c.state.sounding;
  lastTime_ = c.time;
  const double placed = anchorAt_ + SamplePositionOf(c.time - anchorTime_, config_.sampleRate);
  if (placed >= earliest) return placed;
  // Came after its place had been played (the game stalled): at once.
  lateChanges_.fetch_add(1, std::memory_order_relaxed);
  return earliest;
}

void SpeakerStream::RecordStarts(HostTime hostNow) {
  const auto end = static_cast<double>(synth_.Position());
  while (markCount_ > 0 && marks_[markHead_].at < end) {
    const HostTime latency = hostNow - marks_[markHead_].host;
    markHead_ = (markHead_ + 1) % kMarks;
    --markCount_;
    toneStarts_.fetch_add(1, std::memory_order_relaxed);
    lastLatency_.store(latency, std::memory_order_relaxed);
    if (latency > maxLatency_.load(std::memory_order_relaxed)) {
      maxLatency_.store(latency, std::memory_order_relaxed);
    }
  }
}

void SpeakerStream::Render(float* out, std::size_t count, HostTime hostNow) {
  if (muted_.load(std::memory_order_relaxed)) {
    while (queue_.Front()) queue_.Pop();
    haveNext_ = false;
    std::fill(out, out + count, 0.0f);
    return;
  }
  clock_.Observe(synth_.Position(), hostNow);
  // Hands the synthesizer the changes that reach into this block.
  const double horizon =
      static_cast<double>(synth_.Position() + static_cast<std::int64_t>(count) + kEdgeHalfWidth);
  for (;;) {
    if (!haveNext_) {
      const Change* c = queue_.Front();
      if (!c) break;
      next_ = *c;
      queue_.Pop();
      nextStarts_ = next_.state.sounding && !lastSounding_;
      nextAt_ = Place(next_);
      haveNext_ = true;
    }
    if (nextAt_ >= horizon || !synth_.Change(next_.state, nextAt_)) break;
    haveNext_ = false;
    if (nextStarts_ && markCount_ < kMarks) {
      marks_[(markHead_ + markCount_) % kMarks] = StartMark{nextAt_, next_.host};
      ++markCount_;
    }
  }
  synth_.Render(out, count);
  RecordStarts(hostNow);
}

SpeakerStreamStats SpeakerStream::Stats() const {
  SpeakerStreamStats s;
  s.toneStarts = toneStarts_.load(std::memory_order_relaxed);
  s.lastStartLatency = lastLatency_.load(std::memory_order_relaxed);
  s.maxStartLatency = maxLatency_.load(std::memory_order_relaxed);
  s.anchors = anchors_.load(std::memory_order_relaxed);
  s.lateChanges = lateChanges_.load(std::memory_order_relaxed);
  s.droppedChanges = dropped_.load(std::memory_order_relaxed);
  return s;
}

}  // namespace pc
