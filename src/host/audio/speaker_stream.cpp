// The live speaker: queue handoff, the callback clock and the mapping of
// machine time to sample positions.
#include "host/audio/speaker_stream.h"

#include <algorithm>
#include <cmath>

namespace pc {

SpeakerStreamConfig StreamConfigFor(int sampleRate, int blockFrames, HostTime margin) {
  SpeakerStreamConfig config;
  config.sampleRate = sampleRate;
  config.latency = HostTime{std::int64_t{blockFrames} * 1'000'000'000 / sampleRate} + margin;
  return config;
}

// ---------------------------------------------------------------- the clock

CallbackClock::CallbackClock(int sampleRate)
    : nominalNsPerSample_(1e9 / sampleRate), slope_(nominalNsPerSample_) {}

void CallbackClock::Add(double x, double y, double sign) {
  sx_ += sign * x;
  sy_ += sign * y;
  sxx_ += sign * x * x;
  sxy_ += sign * x * y;
}

void CallbackClock::Restart(std::int64_t position, HostTime host) {
  basePosition_ = position;
  baseHost_ = host;
  xs_[0] = ys_[0] = 0.0;
  count_ = next_ = 1;
  sinceRebase_ = jumpRun_ = stepRun_ = 0;
  sx_ = sy_ = sxx_ = sxy_ = 0.0;
  Fit();
}

bool CallbackClock::Observe(std::int64_t position, HostTime host) {
  if (!started_) {
    started_ = true;
    first_ = host;
  }
  if (host - first_ < kSettle || count_ == 0) {
    // The server's buffer fills: only the newest callback says where the
    // card is.
    Restart(position, host);
    return false;
  }
  const double x = static_cast<double>(position - basePosition_);
  const double y = static_cast<double>((host - baseHost_).count());
  const double off = y - (offset_ + slope_ * x);
  if (count_ >= 16 && std::abs(off) > static_cast<double>(kJump.count())) {
    // One late callback is jitter; several in a row are a card that jumped.
    if (++jumpRun_ >= kJumpRun) {
      Restart(position, host);
      return true;
    }
    return false;
  }
  jumpRun_ = 0;
  if (count_ >= 64 && std::abs(off) > static_cast<double>(kStep.count())) {
    // Callbacks scatter around the line by a few milliseconds; a run of
    // them all off to one side is a card that ran dry and took up again.
    const int side = off > 0 ? 1 : -1;
    stepRun_ = side == stepSide_ ? stepRun_ + 1 : 1;
    stepSide_ = side;
    if (stepRun_ >= kStepRun) {
      Restart(position, host);
      return true;
    }
  } else {
    stepRun_ = 0;
  }
  if (count_ == kWindow) {
    Add(xs_[next_], ys_[next_], -1.0);
  } else {
    ++count_;
  }
  xs_[next_] = x;
  ys_[next_] = y;
  Add(x, y, 1.0);
  next_ = (next_ + 1) % kWindow;
  if (++sinceRebase_ >= kWindow) {
    // The sums afresh, relative to the newest point, so that neither their
    // size nor their rounding grows.
    sinceRebase_ = 0;
    basePosition_ = position;
    baseHost_ = host;
    sx_ = sy_ = sxx_ = sxy_ = 0.0;
    for (int i = 0; i < count_; ++i) {
      xs_[i] -= x;
      ys_[i] -= y;
      Add(xs_[i], ys_[i], 1.0);
    }
  }
  Fit();
  return false;
}

void CallbackClock::Fit() {
  const double n = count_;
  const double mx = sx_ / n, my = sy_ / n;
  const double vxx = sxx_ - sx_ * mx;
  slope_ = count_ >= 16 && vxx > 0.0 ? (sxy_ - sx_ * my) / vxx : nominalNsPerSample_;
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
         (static_cast<double>((host - baseHost_).count()) - offset_) / slope_;
}

// --------------------------------------------------------------- the stream

SpeakerStream::SpeakerStream(const SpeakerStreamConfig& config)
    : config_(config), synth_(config.sampleRate), clock_(config.sampleRate) {}

void SpeakerStream::Push(const SpeakerState& state, MachineTime time, HostTime host) {
  PushChange(Change{state, time, host});
}

void SpeakerStream::PushChange(const Change& c) {
  if (held_) {
    if (queue_.Push(heldChange_)) {
      held_ = false;
      ++pushed_;
    } else {
      // Still full: only the newest state matters now.
      heldChange_ = c;
      Count(dropped_);
      return;
    }
  }
  if (queue_.Push(c)) {
    ++pushed_;
  } else {
    held_ = true;
    heldChange_ = c;
  }
}

void SpeakerStream::Pause(MachineTime time, HostTime host) {
  Change c{{}, time, host};
  c.kind = Change::Kind::Pause;
  PushChange(c);
}

void SpeakerStream::Resume(MachineTime time, HostTime host, HostTime lasted) {
  Change c{{}, time, host};
  c.kind = Change::Kind::Resume;
  c.lasted = lasted;
  PushChange(c);
}

void SpeakerStream::Flush() {
  if (held_ && queue_.Push(heldChange_)) {
    held_ = false;
    ++pushed_;
  }
}

bool SpeakerStream::HandedOut(HostTime after) const {
  if (muted_.load(std::memory_order_relaxed)) return true;
  if (held_ || handed_.load(std::memory_order_acquire) != pushed_) return false;
  const double beyond = static_cast<double>(after.count()) * config_.sampleRate / 1e9;
  return static_cast<double>(rendered_.load(std::memory_order_acquire)) >=
         lastHandedAt_.load(std::memory_order_relaxed) + kEdgeHalfWidth + beyond;
}

double SpeakerStream::Place(const Change& c) {
  const double perNs = config_.sampleRate / 1e9;
  const double earliest = synth_.EarliestChange();
  // Where the card's clock says this change belongs.
  const double aim = clock_.Known() ? clock_.PositionAt(c.host + config_.latency) : earliest;
  const bool starting = c.state.sounding && !lastSounding_;
  double at = std::max(aim, earliest);
  if (anchored_) {
    // Where the line puts it.
    const double held = anchorAt_ + SamplePositionOf(c.time - anchorTime_, config_.sampleRate);
    const double error = aim - held;
    at = held;
    // Host time moved on further than machine time: the pacer went on from
    // a new epoch after the game's thread had stopped.
    const HostTime skew = (c.host - lastHost_) - HostTimeOfMachine(c.time - lastTime_);
    if (skew > kStall || skew < -kStall) {
      if (!stalled_) CountStall(lastHost_, c.host);
      stalled_ = true;
    }
    const bool afterLongSilence = starting && c.time - lastTime_ >= kLongSilence;
    if (afterLongSilence && stalled_ && clock_.Settled()) {
      // After a stall of the game or the card the next tone after a long
      // silence, and the line with it, goes where it belongs; a click or a
      // tune under way keeps its spacing.
      at = aim;
      stalled_ = false;
    } else if (afterLongSilence &&
               std::abs(error) > static_cast<double>(kDeadBand.count()) * perNs) {
      // A long silence before a tone follows the card by at most a part in
      // a thousand of its length; by all of the error if the card is far
      // out of step.  Shorter ones (inside a click, between two steps) are
      // kept as they are.
      double limit = SamplePositionOf(c.time - lastTime_, config_.sampleRate) * kTrim;
      if (std::abs(error) > static_cast<double>(kOutOfStep.count()) * perNs) {
        limit = std::abs(error);
        Count(outOfStep_);
      }
      at = held + std::clamp(error, -limit, limit);
    }
  }
  if (at < earliest) {
    // Came after its place had been played (the game's thread ran late):
    // at once, and the notes after it keep their spacing from here.  So
    // late that the thread must have stopped: the next tone goes to its
    // aim.
    Count(lateChanges_);
    if (earliest - at > static_cast<double>(kStall.count()) * perNs && !stalled_) {
      CountStall(c.host, c.host + HostTime{static_cast<std::int64_t>((earliest - at) / perNs)});
      stalled_ = true;
    }
    at = earliest;
  }
  anchored_ = true;
  anchorTime_ = c.time;
  anchorAt_ = at;
  lastSounding_ = c.state.sounding;
  lastState_ = c.state;
  lastTime_ = c.time;
  lastHost_ = c.host;
  return at;
}

double SpeakerStream::PlacePause(Change& c) {
  const double earliest = synth_.EarliestChange();
  if (!anchored_) {
    // Nothing has sounded yet: the pause only has to be silent.
    c.state = SpeakerState{};
    return earliest;
  }
  if (c.kind == Change::Kind::Resume) {
    // The line moves on by the pause's length in samples of the card (as
    // its clock runs), and so do the host times of what follows.
    const double before = clock_.Known() ? clock_.PositionAt(c.host - c.lasted) : 0.0;
    const double after = clock_.Known() ? clock_.PositionAt(c.host) : 0.0;
    anchorAt_ += clock_.Known() ? after - before
                                : static_cast<double>(c.lasted.count()) / 1e9 * config_.sampleRate;
    lastHost_ += c.lasted;
  }
  const double line = anchorAt_ + SamplePositionOf(c.time - anchorTime_, config_.sampleRate);
  double at = line;
  if (c.kind == Change::Kind::Pause) {
    // Its place may have been played (the game's thread came late with
    // it): the tone it cuts then sounds that much longer before the pause,
    // and that much less after it.
    at = std::max(line, earliest);
    pauseLate_ = at - line;
  } else {
    at = line + pauseLate_;
    if (at < earliest) {
      // The end of a pause has no place of its own in the sound: come
      // late, the line moves on with it, and the rest of the tone keeps
      // its length all the same.
      anchorAt_ += earliest - at;
      at = earliest;
    }
  }
  // Paused: silent, the timer's divisor kept; going on: as it was.
  c.state = lastState_;
  if (c.kind == Change::Kind::Pause) c.state.sounding = false;
  return at;
}

void SpeakerStream::RecordStarts(HostTime hostNow) {
  const auto end = static_cast<double>(synth_.Position());
  while (markCount_ > 0 && marks_[markHead_].at < end) {
    const HostTime latency = hostNow - marks_[markHead_].host;
    markHead_ = (markHead_ + 1) % kMarks;
    --markCount_;
    Count(toneStarts_);
    lastLatency_.store(latency, std::memory_order_relaxed);
    if (latency > maxLatency_.load(std::memory_order_relaxed)) {
      maxLatency_.store(latency, std::memory_order_relaxed);
    }
  }
}

void SpeakerStream::Restart(HostTime hostNow) {
  clock_.Reset();
  anchored_ = false;
  stalled_ = false;
  // A stall of the card from its last callback to the new card's first,
  // with its times, as any other.
  CountStall(lastRenderHost_, hostNow);
  // What was due while no card played is past: the speaker takes the last
  // of it at once, so that a tone under way goes on and one that ended is
  // silent.
  SkipPast(hostNow);
  resuming_ = true;
}

void SpeakerStream::SkipPast(HostTime until) {
  // Until the new card's clock holds, the changes due before `until` only
  // set the speaker's state; the line starts afresh after.
  bool skipped = false;
  SpeakerState last;
  for (;;) {
    if (!haveNext_) {
      const Change* c = queue_.Front();
      if (!c) break;
      next_ = *c;
      queue_.Pop();
      haveNext_ = true;
    }
    if (next_.host + config_.latency >= until) break;
    haveNext_ = false;
    skipped = true;
    last = next_.state;
    handed_.fetch_add(1, std::memory_order_release);
  }
  if (skipped && synth_.Change(last, synth_.EarliestChange())) {
    lastSounding_ = last.sounding;
    lastHandedAt_.store(synth_.EarliestChange(), std::memory_order_relaxed);
  }
}

void SpeakerStream::Render(float* out, std::size_t count, HostTime hostNow) {
  if (resume_.exchange(false, std::memory_order_acq_rel)) Restart(hostNow);
  if (muted_.load(std::memory_order_relaxed)) {
    while (queue_.Front()) queue_.Pop();
    haveNext_ = false;
    std::fill(out, out + count, 0.0f);
    return;
  }
  if (clock_.Observe(synth_.Position(), hostNow)) {
    // The card stopped for a while: kStall at least, or since the last
    // callback, if that was longer ago.
    if (!stalled_) CountStall(std::min(lastRenderHost_, hostNow - kStall), hostNow);
    stalled_ = true;
  }
  drift_.store(clock_.Drift(), std::memory_order_relaxed);
  if (resuming_) {
    const HostTime block{static_cast<std::int64_t>(count) * 1'000'000'000 / config_.sampleRate};
    if (!clock_.Settled()) {
      SkipPast(hostNow + block);
    } else {
      // The line starts again where the new card's clock puts the next
      // change.
      resuming_ = false;
      anchored_ = false;
      if (haveNext_) {
        nextStarts_ = next_.state.sounding && !lastSounding_;
        nextAt_ = Place(next_);
      }
    }
  }
  // Hands the synthesizer the changes that reach into this block.
  const double horizon =
      static_cast<double>(synth_.Position() + static_cast<std::int64_t>(count) + kEdgeHalfWidth);
  while (!resuming_) {
    if (!haveNext_) {
      const Change* c = queue_.Front();
      if (!c) break;
      next_ = *c;
      queue_.Pop();
      if (next_.kind == Change::Kind::Speaker) {
        nextStarts_ = next_.state.sounding && !lastSounding_;
        nextAt_ = Place(next_);
      } else {
        nextStarts_ = false;
        nextAt_ = PlacePause(next_);
      }
      haveNext_ = true;
    }
    if (nextAt_ >= horizon || !synth_.Change(next_.state, nextAt_)) break;
    haveNext_ = false;
    lastHandedAt_.store(nextAt_, std::memory_order_relaxed);
    handed_.fetch_add(1, std::memory_order_release);
    if (nextStarts_ && markCount_ < kMarks) {
      marks_[(markHead_ + markCount_) % kMarks] = StartMark{nextAt_, next_.host};
      ++markCount_;
    }
  }
  synth_.Render(out, count);
  rendered_.store(synth_.Position(), std::memory_order_release);
  RecordStarts(hostNow);
  lastRenderHost_ = hostNow;
}

void SpeakerStream::CountStall(HostTime from, HostTime to) {
  const std::uint64_t n = stalls_.load(std::memory_order_relaxed);
  stallFrom_[n % kStallsKept].store(from, std::memory_order_relaxed);
  stallTo_[n % kStallsKept].store(to, std::memory_order_relaxed);
  stalls_.store(n + 1, std::memory_order_release);
}

std::optional<SpeakerStream::Stall> SpeakerStream::StallAt(std::uint64_t n) const {
  const std::uint64_t count = stalls_.load(std::memory_order_acquire);
  if (n >= count || count - n > kStallsKept) return std::nullopt;
  return Stall{stallFrom_[n % kStallsKept].load(std::memory_order_relaxed),
               stallTo_[n % kStallsKept].load(std::memory_order_relaxed)};
}

SpeakerStreamStats SpeakerStream::Stats() const {
  SpeakerStreamStats s;
  s.toneStarts = toneStarts_.load(std::memory_order_relaxed);
  s.lastStartLatency = lastLatency_.load(std::memory_order_relaxed);
  s.maxStartLatency = maxLatency_.load(std::memory_order_relaxed);
  s.lateChanges = lateChanges_.load(std::memory_order_relaxed);
  s.droppedChanges = dropped_.load(std::memory_order_relaxed);
  s.stalls = stalls_.load(std::memory_order_relaxed);
  s.outOfStep = outOfStep_.load(std::memory_order_relaxed);
  s.drift = drift_.load(std::memory_order_relaxed);
  return s;
}

}  // namespace pc
