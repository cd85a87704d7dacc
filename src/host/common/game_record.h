// A game as the player played it, to keep and to play back: the machine,
// the time of day at power-on, and the keys by machine time, as the BIOS
// stored them (and a Ctrl-Break), in the text format of the recorded games
// the tests replay:
//
//   # a comment
//   machine period            the period PC; without it the ideal machine
//   start 08:30:15.25         the time of day at power-on
//   key 5243288001 0 71       at a machine time (ps): character, scan code
//   break 15000000001         a Ctrl-Break at a machine time
//
// Reading one, the other lines of the tests' files (how their player plays,
// what the game did) are passed over.  Played back with the same keys at
// the same machine times, and the time of day counted on from the same
// start, the game does exactly what it did.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "pc/machine/face.h"
#include "pc/machine/keyboard.h"
#include "pc/machine/machine_time.h"

namespace pc {

struct GameRecording {
  struct Key {
    MachineTime at{};
    KeyStroke key;
    friend bool operator==(const Key&, const Key&) = default;
  };
  bool period = false;
  TimeOfDay start;
  std::vector<Key> keys;
  std::optional<MachineTime> breakAt;
};

std::string FormatRecording(const GameRecording& game);
// Its parts, for files that put lines of their own between them: the
// machine and start lines, and the key and break lines.
std::string FormatRecordingStart(const GameRecording& game);
std::string FormatRecordingKeys(const GameRecording& game);
// The game in `text`; nothing (and `error` says why, with the line's
// number) when a line is not good.
std::optional<GameRecording> ParseRecording(const std::string& text, std::string* error);

// The time of day `elapsed` after `start`, and `elapsed` before `now`
// (both round the clock at midnight).
TimeOfDay TimeOfDayAfter(const TimeOfDay& start, MachineTime elapsed);
TimeOfDay TimeOfDayBefore(const TimeOfDay& now, MachineTime elapsed);

}  // namespace pc
