// The host's local time of day, as the PC's clock would show it.
#pragma once

#include "pc/machine/face.h"

namespace pc {

// Now, to the hundredth of a second; a leap second shows as 59.
TimeOfDay LocalTimeOfDay();

}  // namespace pc
