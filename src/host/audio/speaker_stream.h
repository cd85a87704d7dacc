// The speaker streamed live: the game thread reports speaker changes at
// machine times, the sound card's callback renders them.  Between the two a
// lock-free queue and a mapping from machine time to sample positions.
//
// The mapping is one straight line of machine time against samples: every
// change lands where its machine time puts it, so tones keep their lengths
// and notes their spacing to the fractional sample.  The line is aimed at a
// fixed latency behind the host time of each change, as the sound card's
// clock (the times its callbacks run) tells.  Where the card's clock drifts
// from the host's, the line is brought back by stretching or shrinking the
// silences of 100 ms or more by at most a part in a thousand of their
// length, which no ear hears; the shorter ones are kept as they are.  Only
// a card far out of step (SDL's disk writer, which runs a few per cent
// slow) has silences of 100 ms or more moved further; and after a stall
// (the game's thread or the card stopped for tens of milliseconds) the
// next tone after such a silence goes where it belongs: a gap, then the
// notes on time again.  The player's pause silences the speaker where it
// comes and moves the line on by its length as it ends, so a tone it cut
// plays its rest then and keeps its length.
#pragma once

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "host/audio/speaker_synth.h"
#include "host/audio/spsc_ring.h"
#include "pc/machine/face.h"
#include "pc/machine/machine_time.h"

namespace pc {

struct SpeakerStreamConfig {
  int sampleRate = 48000;
  // From the host time a change is due at to the callback that hands out
  // its sample: the device buffer's length and kGameMargin.
  HostTime latency = std::chrono::milliseconds(11);
};

// Room for the game's thread to come late with a change: the drawing it
// does before a tone (the wolf's pose before its click) and being woken
// late, measured at up to 6.6 ms with every core of the host busy.  A
// thread with real-time priority is woken on time whatever else runs: it
// needs room for the drawing alone.
inline constexpr HostTime kGameMargin = std::chrono::milliseconds(8);
inline constexpr HostTime kRealtimeGameMargin = std::chrono::milliseconds(4);

// The stream's setting for a card that asks for `blockFrames` samples at a
// time at `sampleRate`, with `margin` for the game's thread.
SpeakerStreamConfig StreamConfigFor(int sampleRate, int blockFrames, HostTime margin = kGameMargin);

// The sound card's clock as its callbacks show it: host time against
// sample position, as a straight line fitted over the last few seconds of
// callbacks, so that their jitter (a sound server hands out requests in
// bursts) averages out and a card whose clock runs fast or slow is
// followed.  The callbacks of the first 100 ms, which fill the server's
// buffer as fast as it takes samples, only say where the card is.  A card
// that jumps (it stopped, or ran dry and took up again later) starts the
// line afresh.
class CallbackClock {
 public:
  static constexpr int kWindow = 1024;
  static constexpr HostTime kSettle = std::chrono::milliseconds(100);
  // Off the line by more than kJump for kJumpRun callbacks in a row, or by
  // more than kStep to one side for kStepRun: a new line.
  static constexpr HostTime kJump = std::chrono::milliseconds(20);
  static constexpr int kJumpRun = 4;
  static constexpr HostTime kStep = std::chrono::milliseconds(3);
  static constexpr int kStepRun = 8;

  explicit CallbackClock(int sampleRate);
  // Forgets the card: the next callback starts the line as the first did.
  void Reset() { *this = CallbackClock(static_cast<int>(std::lround(1e9 / nominalNsPerSample_))); }
  // A callback for the samples from `position` on ran at host time `host`.
  // True when the card jumped and the line starts afresh.
  bool Observe(std::int64_t position, HostTime host);
  bool Known() const { return count_ > 0; }
  // Enough callbacks since the start, or since a jump, for the line to hold.
  bool Settled() const { return count_ >= 32; }
  // The host time the callbacks hand out sample `position` at, to a
  // fraction of a nanosecond, and back.
  std::chrono::duration<double, std::nano> HostTimeOf(double position) const;
  double PositionAt(HostTime host) const;
  // The card's rate against its nominal one, less 1 (0.01: 1 % fast).
  double Drift() const { return nominalNsPerSample_ / slope_ - 1.0; }

 private:
  void Restart(std::int64_t position, HostTime host);
  void Add(double x, double y, double sign);
  void Fit();

  double nominalNsPerSample_;
  bool started_ = false;
  HostTime first_{};
  // The points of the fit, in samples and nanoseconds from
  // (basePosition_, baseHost_), and their sums.
  std::int64_t basePosition_ = 0;
  HostTime baseHost_{};
  double xs_[kWindow] = {}, ys_[kWindow] = {};
  int count_ = 0, next_ = 0, sinceRebase_ = 0;
  double sx_ = 0, sy_ = 0, sxx_ = 0, sxy_ = 0;
  int jumpRun_ = 0, stepRun_ = 0, stepSide_ = 0;
  // The line: host = baseHost_ + offset_ + slope_ * (position - basePosition_).
  double offset_ = 0.0, slope_;
};

struct SpeakerStreamStats {
  std::uint64_t toneStarts = 0;      // tone starts handed out so far
  HostTime lastStartLatency{};       // of the last: host time of its callback
  HostTime maxStartLatency{};        //   less its own
  std::uint64_t lateChanges = 0;     // changes that came after their sample
  std::uint64_t droppedChanges = 0;  // lost while the queue was full
  std::uint64_t stalls = 0;          // the game's thread or the card stopped
  std::uint64_t outOfStep = 0;       // long silences moved for a card far off
  double drift = 0.0;                // the card's rate against the host's, less 1
};

class SpeakerStream {
 public:
  // A silence of kLongSilence or more before a tone is stretched or shrunk
  // to follow the card, by at most kTrim of its length, once the line is
  // more than kDeadBand off its aim; a card out of step with its aim by
  // more than kOutOfStep has such a silence moved by all of it.
  static constexpr MachineTime kLongSilence = std::chrono::milliseconds(100);
  static constexpr double kTrim = 0.001;
  static constexpr HostTime kDeadBand = std::chrono::microseconds(250);
  static constexpr HostTime kOutOfStep = std::chrono::milliseconds(5);
  // A change this late, or host times this far off machine time (the
  // pacer went on from a new epoch), is a stall of the game's thread.
  static constexpr HostTime kStall = std::chrono::milliseconds(20);

  explicit SpeakerStream(const SpeakerStreamConfig& config = {});
  SpeakerStream(const SpeakerStream&) = delete;
  SpeakerStream& operator=(const SpeakerStream&) = delete;

  // Game thread: the speaker took `state` at machine time `time`, which is
  // due at `host` on the host's monotonic clock.
  void Push(const SpeakerState& state, MachineTime time, HostTime host);
  // Game thread: retries a change that found the queue full.
  void Flush();
  // Game thread: the player paused at machine time `time` (due at `host`):
  // silence from there; and went on after `lasted`, machine time `time`
  // now due at `host`: the speaker as it was, every later change `lasted`
  // later.
  void Pause(MachineTime time, HostTime host);
  void Resume(MachineTime time, HostTime host, HostTime lasted);
  // Game thread: every change pushed so far has been handed out, and
  // `after` more of sound beyond the last of them.  With `after` the length
  // of the queue ahead of the card, the last note has been played whole.
  bool HandedOut(HostTime after) const;

  // Audio thread: the next `count` samples; `hostNow` is the host's
  // monotonic clock as the callback starts.  Never blocks or allocates.
  void Render(float* out, std::size_t count, HostTime hostNow);

  // Any thread: silent from the next callback on; changes are dropped.
  void Mute() { muted_.store(true, std::memory_order_relaxed); }
  // Any thread, before a new card's callbacks start (the sound server went
  // away and came back, or another card took over): the card's clock is
  // learnt afresh, the changes whose time passed while no card played are
  // skipped (the speaker takes the last of them at once), and the next
  // change, and the line with it, goes where the new card's clock puts it.
  void Resume() { resume_.store(true, std::memory_order_release); }
  SpeakerStreamStats Stats() const;
  // Any thread: when stall `n` (from 0, below Stats().stalls) happened on
  // the host's clock, from the last moment all was well to the moment the
  // stream saw it; nothing once kStallsKept newer ones have come.
  struct Stall {
    HostTime from, to;
  };
  static constexpr std::size_t kStallsKept = 64;
  std::optional<Stall> StallAt(std::uint64_t n) const;
  const SpeakerStreamConfig& config() const { return config_; }

 private:
  struct Change {
    SpeakerState state;
    MachineTime time{};
    HostTime host{};
    // A pause or its end rather than a change of the speaker; for the end,
    // how long the pause lasted.
    enum class Kind : std::uint8_t { Speaker, Pause, Resume } kind = Kind::Speaker;
    HostTime lasted{};
  };
  struct StartMark {
    double at;
    HostTime host;
  };
  static constexpr std::size_t kMarks = 16;

  void PushChange(const Change& c);
  // The sample position of the next change, moving the line where it has
  // to move.
  double Place(const Change& c);
  // The sample position of a pause or its end, and the speaker's state
  // from there (into `c`), moving the line on as a pause ends.
  double PlacePause(Change& c);
  void RecordStarts(HostTime hostNow);
  // At the first callback after Resume(), and until the card's new clock
  // holds: changes due before `until` only set the speaker's state.
  void Restart(HostTime hostNow);
  void SkipPast(HostTime until);
  void Count(std::atomic<std::uint64_t>& counter) {
    counter.fetch_add(1, std::memory_order_relaxed);
  }

  SpeakerStreamConfig config_;
  SpscRing<Change, 1024> queue_;
  std::atomic<bool> muted_{false};
  std::atomic<bool> resume_{false};

  // Game thread: the newest change while the queue is full, and the
  // changes handed to the queue.
  bool held_ = false;
  Change heldChange_;
  std::uint64_t pushed_ = 0;

  // Audio thread.
  SpeakerSynth synth_;
  CallbackClock clock_;
  bool anchored_ = false;
  MachineTime anchorTime_{};
  double anchorAt_ = 0.0;
  bool lastSounding_ = false;
  SpeakerState lastState_{};  // as the last change left the speaker
  double pauseLate_ = 0.0;    // samples the last pause came after its place
  MachineTime lastTime_{};
  HostTime lastHost_{};
  // A stall since the last tone start: the next one after a long silence
  // goes to its aim.
  bool stalled_ = false;
  // The oldest change taken from the queue, placed but not yet due.
  bool haveNext_ = false;
  Change next_;
  double nextAt_ = 0.0;
  bool nextStarts_ = false;
  // After Restart, until the new card's clock holds.
  bool resuming_ = false;
  StartMark marks_[kMarks];
  std::size_t markHead_ = 0, markCount_ = 0;

  // Audio thread to any: changes handed to the synthesizer, the position
  // of the last of them, and the samples rendered.
  std::atomic<std::uint64_t> handed_{0};
  std::atomic<double> lastHandedAt_{0.0};
  std::atomic<std::int64_t> rendered_{0};
  std::atomic<std::uint64_t> toneStarts_{0}, lateChanges_{0}, dropped_{0}, stalls_{0},
      outOfStep_{0};
  std::atomic<HostTime> lastLatency_{HostTime{}}, maxLatency_{HostTime{}};
  // Audio thread: a stall counted, with its times; and the host time of
  // the last callback, where a stall of the card began.
  void CountStall(HostTime from, HostTime to);
  std::atomic<HostTime> stallFrom_[kStallsKept], stallTo_[kStallsKept];
  HostTime lastRenderHost_{};
  std::atomic<double> drift_{0.0};
};

}  // namespace pc
