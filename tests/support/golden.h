// Recorded games: the time of day a game started at and its keys by machine
// time, with what the game did with them (exit code, machine time at the
// end, the text screen, every frame shown and every tone sounded, as
// digests).  Replayed on the headless machine a recorded game must come out
// the same, byte for byte and tone for tone; when the game is meant to
// change, the recorder plays each game again with the player its recipe
// names and writes it anew.  The file format is described in golden.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/common/game_record.h"
#include "host/headless/headless_face.h"
#include "support/players.h"

namespace testing_support::golden {

// How the recorder plays the game: a seeded player of a style, and perhaps
// a Ctrl-Break at a machine time.
struct Recipe {
  std::uint64_t seed = 0;
  PlayerStyle style;
  std::optional<pc::MachineTime> breakAt;
};

// A key as the player's recordings hold it: its machine time and keystroke.
using RecordedKey = pc::GameRecording::Key;

// A running digest of a sequence (frames or tones) and its value after
// every kCheckpointEvery-th item and after the last, so that a difference
// can be found to a short stretch of the game.
struct Checkpoint {
  std::size_t count = 0;  // items digested
  pc::MachineTime at{};   // machine time of the last of them
  std::uint64_t digest = 0;
  friend bool operator==(const Checkpoint&, const Checkpoint&) = default;
};

// What a game did.
struct Outcome {
  int exitCode = 0;
  pc::MachineTime end{};
  std::size_t textBytes = 0;
  std::uint64_t textDigest = 0;
  std::vector<Checkpoint> frames;  // the last one holds the whole count
  std::vector<Checkpoint> tones;
  // The speaker's sound over the first kAudioSpan of the game at
  // kAudioRate: rendered offline, and through the live speaker stream on a
  // simulated sound card.
  std::size_t samples = 0;
  std::uint64_t samplesDigest = 0;
  std::size_t streamSamples = 0;
  std::uint64_t streamDigest = 0;
};

struct RecordedGame {
  std::vector<std::string> description;  // the comment lines at the top
  // The machine it is played on: the ideal machine, or the period PC.
  bool period = false;
  pc::TimeOfDay start;
  Recipe recipe;
  std::vector<RecordedKey> keys;
  std::optional<pc::MachineTime> breakAt;  // the Ctrl-Break as recorded
  // False for a recipe that has not been recorded yet: no outcome.
  bool recorded = false;
  Outcome outcome;
};

inline constexpr pc::MachineTime kAudioSpan = std::chrono::seconds(60);
inline constexpr int kAudioRate = 48000;
inline constexpr std::size_t kFrameCheckpointEvery = 64;
inline constexpr std::size_t kToneCheckpointEvery = 32;

// Plays the game with its recipe's player from its start time on the
// pictures in `dataFolder`, and records its keys and outcome.
void Record(RecordedGame& game, const std::string& dataFolder);
// Replays the recorded keys (and Ctrl-Break); the outcome of the replay.
// With `list`, every frame's and tone's line is appended to it.
Outcome Replay(const RecordedGame& game, const std::string& dataFolder,
               std::string* list = nullptr);

// Empty when `got` is the recorded outcome, else where it first differs.
std::string Compare(const Outcome& recorded, const Outcome& got);

std::string Format(const RecordedGame& game);
// The game in `text`; nothing (and `error` says why) when it is malformed.
std::optional<RecordedGame> Parse(const std::string& text, std::string* error);

}  // namespace testing_support::golden
