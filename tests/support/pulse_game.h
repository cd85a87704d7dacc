// A whole game of the real program heard as a player hears it: the program
// in a window on a virtual display, its sound through a private sound
// server (PulseAudio, or PipeWire's PulseAudio service) by SDL's
// `pulseaudio` driver, the server's null sink recorded by parec and split
// into tones, and every tone held against the speaker changes that the
// program traced: its length, its pitch, the silence before it, and that it
// came whole (not split by a dropout, not merged with the next).
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/program_trace.h"
#include "support/pulse_server.h"
#include "support/tone_finder.h"

namespace testing_support {

struct SoundGameOptions {
  std::string program;  // the eggcatch to run
  // A command the program runs under (setpriv, prlimit, ...), if any.
  std::vector<std::string> wrapper;
  std::filesystem::path data;     // its current folder
  std::filesystem::path scratch;  // for the server, the recording, the trace
  SoundServerKind server = SoundServerKind::PulseAudio;
  // Pose keys until the game ends: the wolf turned to each of the first
  // eggs that reach the end of their chute, as the presented frames show
  // them, and otherwise at random moments (300 ms to 1.2 s apart); else no
  // key at all.
  bool keys = false;
  // Every core kept busy by loops of other processes at normal priority.
  bool loaded = false;
  // The sound server's threads real-time as a desktop's are (SoundServer's
  // `realtime`), or at normal priority.
  bool serverRealtime = true;
  bool serverMainThreadRealtime = false;  // SoundServer's `realtimeMainThread`
  std::chrono::seconds limit{150};
  // More of the program's environment.
  std::map<std::string, std::string> env;
  // What happens to the sound server mid-game (in a game without keys),
  // `eventAt` after the program started: nothing; the server killed, and
  // started again on the same socket `outage` later; or a second null sink
  // made the default.  The sinks' recordings are put together on the host's
  // clock.
  enum class ServerEvent { None, Restart, NewDefaultSink };
  ServerEvent event = ServerEvent::None;
  std::chrono::milliseconds eventAt{8000};
  std::chrono::milliseconds outage{1000};
};

// One tone the program sounded, as the recording has it.
struct HeardTone {
  TracedTone sounded;
  int pieces = 0;       // recorded tones found where it belongs
  double startMs = 0;   // in the recording (samples as ms), of its first piece
  double lengthMs = 0;  // its first piece
  double hz = 0;
  double hostMs = 0;          // its first piece at the sink, on the host's clock
  int recording = 0;          // which recording has it
  double silenceErrorMs = 0;  // the silence before it, less the machine's
  bool clean = false;         // one piece, of its length and pitch
};

struct SoundGame {
  bool ran = false;
  std::string failure;  // why it did not run
  int exitCode = -1;
  double seconds = 0;  // from start to end of the program
  std::string output;  // its standard output
  std::vector<HeardTone> tones;
  int broken = 0;  // tones not clean
  int extra = 0;   // recorded tones where the program sounded none
  // Of those, the ones within kStallReachMs of a stall the stream counted
  // (or any, for a stall whose times it no longer kept): the host's.
  int brokenInStalls = 0, extraInStalls = 0;
  double worstLengthErrorMs = 0, worstSilenceErrorMs = 0, worstPitchError = 0;
  double lastNoteCutMs = 0;  // how much of the last tone is missing
  // Each pose key that the game took at once: from the window's key press
  // to the click's first sample at the sink, in ms.
  std::vector<double> clickLatencyMs;
  // Of each: from the key press to the click's due time (the game's share:
  // its next look at the keyboard, and what it draws first).
  std::vector<double> clickReactionMs;
  // What the server said of the program's stream while it played, in ms
  // (pactl's "Buffer Latency", the queue in the server ahead of the sink,
  // and the sink's latency as configured); 0 when it could not be asked.
  double serverBufferMs = 0, sinkConfiguredMs = 0;
  int clicks = 0, catches = 0, misses = 0;
  TracedSound stats;               // the program's own count
  SoundServer::Scheduling server;  // how the server's threads ran, as the game started
  std::string errors;              // its standard error
  // The host time (ms, CLOCK_MONOTONIC) at which the server came back or
  // the new sink was made the default; 0 when nothing happened.
  double eventHostMs = 0;
  std::string faults;  // one line for each tone that is not clean
};

// A tone found in one of the recordings (48 kHz), on the host's clock.
struct RecordedPiece {
  FoundTone tone;
  double hostMs;  // when its first sample reached the sink's monitor
  int recording = 0;
  bool used = false;
};

// Holds the recordings' tones (`pieces`, in the order of `hostMs`) against
// the tones the program sounded: each sounded tone finds its pieces where
// the delay of the tones before puts it, or, moved by a stall, the nearest
// of its pitch within 300 ms that does not start where a later tone of its
// pitch belongs; fills in `game`'s tones, its counts of broken and extra
// tones (and of those near `stalls`), its worst errors and its faults.
void HearRecording(const std::vector<TracedTone>& sounded, std::vector<RecordedPiece>& pieces,
                   const std::vector<TracedStall>& stalls, SoundGame& game);

// Plays one game; `ran` false (and `failure` set) when the server, the
// recording, the display or the program could not run here.
SoundGame PlaySoundGame(const SoundGameOptions& options);

// The tone length, silence and pitch limits that the checks use.
inline constexpr double kToneLengthLimitMs = 0.25;
inline constexpr double kSilenceLimitMs = 1.0;
inline constexpr double kPitchLimit = 1e-4;  // of the frequency

}  // namespace testing_support
