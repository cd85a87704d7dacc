// What the real program writes to the file that EGGCATCH_TRACE names, read
// back whole once it has ended: the key presses that reached its window,
// the frames it presented, the keys it read with the screen as it stood
// after them, every change of the speaker with its machine
// time and the host time it was due, and at the end what its sound stream
// counted; or followed as it is written.  All host times are CLOCK_MONOTONIC nanoseconds.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "pc/machine/machine_time.h"

namespace testing_support {

struct TracedKey {
  pc::HostTime at;
  int scancode;
};

// Keys the program read (ReadKey's bytes: an extended key is 0, then its
// scan code) and its screen at its first look after them: what it drew for
// them up to its next wait or refresh.
struct TracedRead {
  pc::HostTime at;
  std::vector<std::uint8_t> keys;
  std::vector<std::uint8_t> screen;  // 320 x 200 colour indexes
};

// The speaker as the machine drove it: from machine time `time` (due on the
// host's clock at `due`) it sounds at the divisor, or is silent (0).
struct TracedSpeaker {
  pc::HostTime due;
  pc::MachineTime time;
  std::uint32_t divisor;
};

// A stall the sound stream counted: from the last moment all was well to
// the moment it saw it, on the host's clock (both 0 if it was not kept).
struct TracedStall {
  pc::HostTime from, to;
};

// How far from a stall that the sound stream counted (on the host's clock)
// a tone, or the silence before it, may be broken by it: the stream's
// queue ahead of the card and the card's own, with room to spare.
inline constexpr double kStallReachMs = 100.0;

// Whether host times [from, to] come within kStallReachMs of one of the
// stalls (or there is one whose times the stream no longer kept).
bool NearStall(const std::vector<TracedStall>& stalls, pc::HostTime from, pc::HostTime to);

// What the sound stream counted over the whole run.
struct TracedSound {
  std::uint64_t stalls = 0, lateChanges = 0, outOfStep = 0, dropped = 0;
  double drift = 0;  // the card's rate against the host's, less 1
  // When the program counted it: its last sound had reached the server,
  // and its stream was still open.
  pc::HostTime at{};
};

struct ProgramTrace {
  std::vector<TracedKey> keys;
  std::vector<pc::HostTime> frames;
  std::vector<TracedRead> reads;
  std::vector<TracedSpeaker> speaker;
  std::vector<TracedStall> stalls;
  std::optional<TracedSound> sound;  // written as the program ends
};

ProgramTrace ReadProgramTrace(const std::filesystem::path& path);

// The trace followed while the program writes it: each Poll takes in the
// whole entries added since, and keeps the last frame presented.
class TraceFollower {
 public:
  explicit TraceFollower(std::filesystem::path path) : path_(std::move(path)) {}
  // Reads what was added; whether a new frame came.
  bool Poll();
  // The last frame's 320 x 200 colour indexes; empty before the first.
  const std::vector<std::uint8_t>& LastFrame() const { return frame_; }
  // Every read of keys so far.
  const std::vector<TracedRead>& Reads() const { return reads_; }
  // The frames presented so far.
  std::size_t Frames() const { return frames_; }
  // The times the speaker began to sound so far (from silence or at another
  // pitch).
  std::size_t Tones() const { return tones_; }
  // The times the window was set out to open so far.
  std::size_t WindowOpenings() const { return openings_; }
  // The Ctrl-Breaks taken so far.
  std::size_t Breaks() const { return breaks_; }
  // The gamepads open after each opening or closing so far.
  const std::vector<std::size_t>& Pads() const { return pads_; }

 private:
  std::filesystem::path path_;
  std::uintmax_t read_ = 0;  // bytes of the file taken in
  std::string pending_;      // of them, the start of an entry not yet whole
  std::vector<std::uint8_t> frame_;
  std::vector<TracedRead> reads_;
  std::size_t frames_ = 0;
  std::size_t tones_ = 0;
  std::size_t breaks_ = 0;
  std::size_t openings_ = 0;
  std::uint32_t divisor_ = 0;  // the speaker's last
  std::vector<std::size_t> pads_;
};

// One tone of the speaker: a run of one divisor, from the machine time it
// started at (due at `due` on the host's clock) for `length`.
struct TracedTone {
  pc::MachineTime start, length;
  std::uint32_t divisor;
  pc::HostTime due;
  double Hz() const { return static_cast<double>(pc::kPitClockHz) / divisor; }
};

// The tones of the speaker's changes.  Changes at one instant count as the
// last of them (Sound after NoSound gates the old divisor on for no time).
std::vector<TracedTone> TonesOf(const std::vector<TracedSpeaker>& speaker);

}  // namespace testing_support
