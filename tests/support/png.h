// Saving a screen of the emulated PC as a PNG, for looking at a failed test.
#pragma once

#include <string>

#include "platform/machine/screen.h"

namespace testing_support {

// Writes the screen, in its palette's colours, to `path`; false on failure.
bool SaveScreenPng(const pc::Screen& screen, const std::string& path);

}  // namespace testing_support
