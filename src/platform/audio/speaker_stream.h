// The speaker streamed live: the game thread reports speaker changes at
// machine times, the sound card's callback renders them.  Between the two a
// lock-free queue and a mapping from machine time to sample positions.
//
// The mapping is set when a tone starts after silence, so that the tone's
// first sample leaves the callback a fixed latency after the host time the
// tone started at; every later change is placed by machine time alone, so
// tone lengths and the spacing of tones are exact to the fractional sample.
// The mapping is set again only at the start of a later tone, and only when
// the clocks have drifted apart (the sound card's clock against the host's)
// or a stall has pushed it off: never inside a tone.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/audio/speaker_synth.h"
#include "platform/audio/spsc_ring.h"
#include "platform/machine/face.h"
#include "platform/machine/machine_time.h"

namespace pc {

struct SpeakerStreamConfig {
  int sampleRate = 48000;
  // From the host time a tone starts at to the callback that hands out its
  // first sample: the device buffer's length and a margin for the
  // callback's jitter.
  HostTime latency = std::chrono::milliseconds(8);
  // A tone that starts after at least kSilenceForAnchor of silence keeps the
  // running mapping while that places it within this of the latency.
  HostTime tolerance = std::chrono::microseconds(1500);
};

// When the sound card's callbacks run, as a straight line through the last
// few dozen of them: host time against sample position.  A line, not an
// average, so that a card whose clock runs fast or slow against the host's
// is followed without lag; a jump (the card stalled) starts it afresh.
class CallbackClock {
 public:
  static constexpr int kWindow = 64;
  static constexpr HostTime kJump = std::chrono::milliseconds(20);

  explicit CallbackClock(int sampleRate) : nominalNsPerSample_(1e9 / sampleRate) {}
  // A callback for the samples from `position` on ran at host time `host`.
  void Observe(std::int64_t position, HostTime host);
  bool Known() const { return count_ > 0; }
  // The host time the callbacks hand out sample `position` at, to a
  // fraction of a nanosecond, and back.
  std::chrono::duration<double, std::nano> HostTimeOf(double position) const;
  double PositionAt(HostTime host) const;

 private:
  void Fit();

  double nominalNsPerSample_;
  std::int64_t positions_[kWindow] = {};
  HostTime hosts_[kWindow] = {};
  int count_ = 0, next_ = 0;
  // The fitted line: through (basePosition_, baseHost_ + offset_), slope_
  // nanoseconds a sample.
  std::int64_t basePosition_ = 0;
  HostTime baseHost_{};
  double offset_ = 0.0, slope_ = 0.0;
};

struct SpeakerStreamStats {
  std::uint64_t toneStarts = 0;      // tone starts handed out so far
  HostTime lastStartLatency{};       // of the last: host time of its callback
  HostTime maxStartLatency{};        //   less its own
  std::uint64_t anchors = 0;         // times the mapping was set
  std::uint64_t lateChanges = 0;     // changes that came after their sample
  std::uint64_t droppedChanges = 0;  // lost while the queue was full
};

class SpeakerStream {
 public:
  // Silence long enough to move a tone to where the clocks now say: longer
  // than the 20 ms inside the wolf's click, so a click keeps its shape.
  static constexpr MachineTime kSilenceForAnchor = std::chrono::milliseconds(25);

  explicit SpeakerStream(const SpeakerStreamConfig& config = {});
  SpeakerStream(const SpeakerStream&) = delete;
  SpeakerStream& operator=(const SpeakerStream&) = delete;

  // Game thread: the speaker took `state` at machine time `time`, which is
  // `host` on the host's monotonic clock.
  void Push(const SpeakerState& state, MachineTime time, HostTime host);
  // Game thread: retries a change that found the queue full.
  void Flush();

  // Audio thread: the next `count` samples; `hostNow` is the host's
  // monotonic clock as the callback starts.  Never blocks or allocates.
  void Render(float* out, std::size_t count, HostTime hostNow);

  // Any thread: silent from the next callback on; changes are dropped.
  void Mute() { muted_.store(true, std::memory_order_relaxed); }
  SpeakerStreamStats Stats() const;
  const SpeakerStreamConfig& config() const { return config_; }

 private:
  struct Change {
    SpeakerState state;
    MachineTime time{};
    HostTime host{};
  };
  struct StartMark {
    double at;
    HostTime host;
  };
  static constexpr std::size_t kMarks = 16;

  // The sample position of the next change, setting the mapping if it has
  // to be set.
  double Place(const Change& c);
  void RecordStarts(HostTime hostNow);

  SpeakerStreamConfig config_;
  SpscRing<Change, 1024> queue_;
  std::atomic<bool> muted_{false};

  // Game thread: the newest change while the queue is full.
  bool held_ = false;
  Change heldChange_;

  // Audio thread.
  SpeakerSynth synth_;
  CallbackClock clock_;
  bool anchored_ = false;
  MachineTime anchorTime_{};
  double anchorAt_ = 0.0;
  bool lastSounding_ = false;
  MachineTime lastTime_{};
  // The oldest change taken from the queue, placed but not yet due.
  bool haveNext_ = false;
  Change next_;
  double nextAt_ = 0.0;
  bool nextStarts_ = false;
  StartMark marks_[kMarks];
  std::size_t markHead_ = 0, markCount_ = 0;

  std::atomic<std::uint64_t> toneStarts_{0}, anchors_{0}, lateChanges_{0}, dropped_{0};
  std::atomic<HostTime> lastLatency_{}, maxLatency_{};
};

}  // namespace pc
