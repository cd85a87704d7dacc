// How the tests print the machine's own types when a check fails.
#pragma once

#include <ostream>

#include "platform/machine/pit.h"

namespace pc {

inline void PrintTo(PitMode mode, std::ostream* out) { *out << "mode " << static_cast<int>(mode); }

}  // namespace pc
