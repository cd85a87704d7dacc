// The machine the player runs the game on, chosen with the environment
// variable EGGCATCH_MACHINE, since the program takes no arguments: "period"
// (the default), the PC of 1992-93 on which every call takes its time, or
// "ideal", today's machine on which only the waits do.
#pragma once

#include <string>

#include "pc/machine/machine.h"

namespace pc {

inline constexpr const char* kMachineVariable = "EGGCATCH_MACHINE";

// The machine that a value of the variable names (nullptr: not set).  Unset
// or empty gives the period PC; so does a value that names no machine, and
// then `warning` says so.
MachineConfig MachineNamed(const char* value, std::string* warning);

// The machine the environment chooses; a warning goes to standard error.
MachineConfig MachineFromEnvironment();

}  // namespace pc
