// The machine the player runs the game on, chosen with the environment
// variable EGGCATCH_MACHINE, since the program takes no arguments: "period"
// (the default), the PC of 1992-93 on which every call takes its time, or
// "ideal", today's machine on which only the waits do.  The names are
// taken in any case.
#pragma once

#include <string>
#include <string_view>

#include "pc/machine/machine.h"

namespace pc {

inline constexpr const char* kMachineVariable = "EGGCATCH_MACHINE";

// The machine a value names, and what to tell the player about it.
struct MachineChoice {
  MachineConfig config;
  // Empty, or one line (without its end) saying that the value names no
  // machine: the value shown with its unprintable bytes escaped and cut
  // to kShownValueLength characters and "...".
  std::string warning;
};

// How much of a bad value a warning shows.
inline constexpr std::size_t kShownValueLength = 40;

// The machine that a value of the variable names (nullptr: not set).  Unset
// or empty gives the period PC; so does a value that names no machine, and
// then with a warning.
MachineChoice ChooseMachine(const char* value);

// A value as it can go to a terminal: printable ASCII as it is, a
// backslash doubled, every other byte as \xHH; cut to `limit` characters,
// and "..." after it when something was cut.
std::string ShownValue(std::string_view value, std::size_t limit = kShownValueLength);

// The machine the environment chooses; a warning goes to standard error.
MachineConfig MachineFromEnvironment();

}  // namespace pc
